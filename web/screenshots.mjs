// The page's screenshots for the README, in chromium headless: at
// 1366 x 768 and 1920 x 1080 (dark, in Japanese and English), a phone
// (390 x 844 CSS pixels at 3 device pixels each) and the dialog look.
//   node web/screenshots.mjs FOLDER   (run by bash scripts/web.sh screenshots)
import fs from 'node:fs';
import path from 'node:path';
import { evaluate, launch, serve, until } from './test/harness.mjs';

const folder = path.resolve(process.argv[2] ?? 'docs');
const fragment = '#v=2,2,3,3,1.1&seed=7&size=1920x1080';
const shots = [
  { name: 'web-1366x768.png', width: 1366, height: 768, lang: 'ja' },
  { name: 'web-1920x1080.png', width: 1920, height: 1080, lang: 'en' },
  { name: 'web-phone.png', width: 390, height: 844, scale: 3, mobile: true, lang: 'ja', fragment: '#v=2,2,3,3,1.1&seed=7&size=1170x2532' },
  { name: 'web-dialog.png', width: 1366, height: 768, lang: 'ja', look: 'classic', fragment: '#v=2,2,3,3,1.1&seed=7&size=640x400' },
];

const server = await serve();
try {
  for (const shot of shots) {
    const chromium = await launch({ lang: shot.lang, width: shot.width, height: shot.height });
    try {
      const page = chromium.client;
      await page.Emulation.setDeviceMetricsOverride({
        width: shot.width,
        height: shot.height,
        deviceScaleFactor: shot.scale ?? 1,
        mobile: Boolean(shot.mobile),
      });
      await page.Emulation.setEmulatedMedia({ features: [{ name: 'prefers-reduced-motion', value: 'reduce' }] });
      if (shot.look) {
        await page.Page.navigate({ url: server.url });
        await until(page, "document.body.dataset.ready === 'true'");
        await evaluate(page, `localStorage.setItem('look', '${shot.look}')`);
        await page.Page.navigate({ url: 'about:blank' });
      }
      await page.Page.navigate({ url: server.url + (shot.fragment ?? fragment) });
      await until(page, "document.body.dataset.ready === 'true' && Number(document.body.dataset.drawn) > 0", 60000);
      await new Promise((r) => setTimeout(r, 300));
      const { data } = await page.Page.captureScreenshot({ format: 'png' });
      fs.writeFileSync(path.join(folder, shot.name), Buffer.from(data, 'base64'));
      console.log(path.join(folder, shot.name));
    } finally {
      await chromium.close();
    }
  }
} finally {
  await server.stop();
}
