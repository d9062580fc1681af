// The page as a visitor meets it, in chromium: in the language the browser
// prefers, with a switch; laid out for a phone and for a large screen; in
// its three looks; and passing axe-core in both languages.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { after, before, test } from 'node:test';
import { evaluate, launch, requireTestPackage, serve, until } from './harness.mjs';

let server;
const axe = fs.readFileSync(requireTestPackage.resolve('axe-core/axe.min.js'), 'utf8');

before(async () => {
  server = await serve();
});

after(async () => {
  await server?.stop();
});

// A chromium preferring lang, on the page at fragment; its page session.
async function withPage(options, fragment, body) {
  const chromium = await launch(options);
  try {
    const page = chromium.client;
    await page.Emulation.setEmulatedMedia({ features: [{ name: 'prefers-reduced-motion', value: 'reduce' }] });
    if (options.metrics) await page.Emulation.setDeviceMetricsOverride(options.metrics);
    await page.Page.navigate({ url: server.url + fragment });
    await until(page, "document.body.dataset.ready === 'true' && Number(document.body.dataset.drawn) > 0");
    await body(page);
  } finally {
    await chromium.close();
  }
}

const text = (page, id) => evaluate(page, `document.getElementById('${id}').textContent`);
const axeViolations = async (page) => {
  await evaluate(page, axe);
  return evaluate(page, 'axe.run(document).then((r) => r.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target).join(" ")}`))');
};

async function errorFor(page, value) {
  await evaluate(page, `document.getElementById('value-0').value = ${JSON.stringify(value)}; document.getElementById('draw').click()`);
  await until(page, "document.getElementById('error').open");
  const shown = await text(page, 'error-message');
  await evaluate(page, "document.getElementById('error-ok').click(); document.getElementById('value-0').value = '2'");
  return shown;
}

const picture = '#v=2,2,3,3,1.1&seed=7&size=640x400';

// What the page says in each language: [expression, text].
const SAID = {
  ja: [
    ['document.documentElement.lang', 'ja'],
    ["document.getElementById('draw').textContent", '描画(D)'],
    ["document.getElementById('save').textContent", '保存(S)'],
    ["document.querySelector('#grid-rows label').textContent", 'f:線の太さ(min)'],
    ["document.getElementById('kind').selectedOptions[0].textContent", 'わ～ぷ'],
  ],
  en: [
    ['document.documentElement.lang', 'en'],
    ["document.getElementById('draw').textContent", 'Draw'],
    ["document.querySelector('#draw u').textContent", 'D'],
    ["document.querySelector('#grid-rows label').textContent", 'f:line width (min)'],
    ["document.getElementById('kind').selectedOptions[0].textContent", 'Warp'],
  ],
};

async function assertSays(page, language) {
  for (const [expression, expected] of SAID[language]) assert.equal(await evaluate(page, expression), expected, expression);
}

const ERRORS = {
  ja: [
    ['abc', "'abc' は浮動小数点数ではありません."],
    ['0x400', "'0x400' は画面の大きさではありません (横x縦, それぞれ 1 から 16384, 合わせて 268435456 画素まで)"],
  ],
  en: [
    ['abc', "'abc' is not a valid floating point value"],
    ['0x400', "--size takes WIDTHxHEIGHT, each 1 to 16384 and 268435456 pixels at most, not '0x400'"],
  ],
};

// The browser's preference, the language the page speaks, and the other.
for (const [lang, language, other] of [
  ['ja-JP', 'ja', 'en'],
  ['en-US', 'en', 'ja'],
  ['fr', 'en', 'ja'],
]) {
  test(`page: a browser preferring ${lang} gets ${language}, its messages too, and a switch that is remembered`, async () => {
    await withPage({ lang }, picture, async (page) => {
      assert.equal(await evaluate(page, 'navigator.languages[0]'), lang);
      await assertSays(page, language);
      const [[value, valueError], [size, sizeError]] = ERRORS[language];
      assert.equal(await errorFor(page, value), valueError);
      await evaluate(page, `location.hash = '#v=2,2,3,3,1.1&seed=7&size=${size}'`);
      await until(page, "document.getElementById('error').open");
      assert.equal(await text(page, 'error-message'), sizeError);
      await evaluate(page, "document.getElementById('error-ok').click()");
      assert.deepEqual(await axeViolations(page), []);
      // To the other language, every text at once; a reload keeps it.
      await evaluate(page, `{ const s = document.getElementById('language'); s.value = '${other}'; s.dispatchEvent(new Event('change')); }`);
      await assertSays(page, other);
      await page.Page.reload();
      await until(page, "document.body.dataset.ready === 'true'");
      await assertSays(page, other);
      assert.deepEqual(await axeViolations(page), []);
    });
  });
}

// Every visible control, and every element with text of its own, on the
// page: [what, height, font size].
const measure = `(() => {
  const seen = (e) => e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden';
  const controls = [...document.querySelectorAll('input, select, button')].filter(seen)
    .map((e) => [e.id || e.tagName, e.getBoundingClientRect().height]);
  const texts = [...document.querySelectorAll('body *')].filter(seen)
    .filter((e) => [...e.childNodes].some((n) => n.nodeType === 3 && n.textContent.trim()))
    .map((e) => [e.id || e.tagName, parseFloat(getComputedStyle(e).fontSize)]);
  return { controls, texts, scroll: document.documentElement.scrollWidth, width: innerWidth,
           canvas: document.getElementById('canvas').getBoundingClientRect().right };
})()`;

for (const width of [320, 390]) {
  test(`page: on a phone ${width} CSS pixels wide, controls a finger can hit, text of 16 px, no sideways scrolling`, async () => {
    const metrics = { width, height: 720, deviceScaleFactor: 3, mobile: true };
    for (const lang of ['ja', 'en']) {
      await withPage({ lang, metrics }, picture, async (page) => {
        const { controls, texts, scroll, canvas } = await evaluate(page, measure);
        assert.ok(scroll <= width, `${lang}: the page is ${scroll} px wide`);
        assert.ok(canvas <= width, `${lang}: the picture reaches ${canvas} px`);
        const small = controls.filter(([, height]) => height < 44);
        assert.deepEqual(small, [], `${lang}: controls below 44 px`);
        const tiny = texts.filter(([, size]) => size < 16);
        assert.deepEqual(tiny, [], `${lang}: text below 16 px`);
        // The error box fits too.
        await evaluate(page, "document.getElementById('value-0').value = 'a very long text that is no number at all'; document.getElementById('draw').click()");
        await until(page, "document.getElementById('error').open");
        assert.ok((await evaluate(page, "document.getElementById('error').getBoundingClientRect().right")) <= width);
        assert.ok((await evaluate(page, 'document.documentElement.scrollWidth')) <= width);
      });
    }
  });
}

test('page: on a large screen the picture is as large as the room allows, to its aspect and unsmoothed', async () => {
  await withPage({ lang: 'ja', width: 1920, height: 1080, metrics: { width: 1920, height: 1080, deviceScaleFactor: 1, mobile: false } }, picture, async (page) => {
    const shown = await evaluate(page, `(() => {
      const c = document.getElementById('canvas');
      const box = c.getBoundingClientRect();
      const scale = Math.min(box.width / c.width, box.height / c.height);
      return { scale, rendering: getComputedStyle(c).imageRendering, fit: getComputedStyle(c).objectFit,
               bottom: box.bottom, height: innerHeight, scroll: document.documentElement.scrollHeight };
    })()`);
    assert.ok(shown.scale >= 2, `the 640 x 400 picture is shown at ${shown.scale} times`);
    assert.equal(shown.rendering, 'pixelated');
    assert.equal(shown.fit, 'contain');
    assert.ok(shown.bottom <= shown.height, 'the picture goes below the window');
  });
});

test('page: dark by default, light and the desktop\'s dialog on request', async () => {
  await withPage({ lang: 'ja' }, picture, async (page) => {
    const colours = () => evaluate(page, "[getComputedStyle(document.documentElement).backgroundColor, getComputedStyle(document.getElementById('controller')).backgroundColor, getComputedStyle(document.getElementById('controller-title')).backgroundImage]");
    const choose = (look) => evaluate(page, `{ const s = document.getElementById('look'); s.value = '${look}'; s.dispatchEvent(new Event('change')); }`);
    const luminance = (rgb) => rgb.match(/[0-9]+/g).slice(0, 3).map(Number).reduce((a, b) => a + b, 0);
    const [darkPage, darkPanel] = await colours();
    assert.equal(darkPage, 'rgb(0, 0, 0)');
    assert.ok(luminance(darkPanel) < 150, darkPanel);
    await choose('light');
    const [lightPage, lightPanel] = await colours();
    assert.ok(luminance(lightPage) > 600 && luminance(lightPanel) > 600, `${lightPage} ${lightPanel}`);
    await choose('classic');
    const [, , title] = await colours();
    assert.match(title, /linear-gradient/);
    assert.equal(await evaluate(page, "getComputedStyle(document.getElementById('draw')).fontSize"), '12px');
    assert.deepEqual(await axeViolations(page), []);
    await page.Page.reload();
    await until(page, "document.body.dataset.ready === 'true'");
    assert.equal(await evaluate(page, 'document.documentElement.dataset.look'), 'classic');
  });
});

test('page: full screen draws at the screen\'s own resolution and plays the loop', async () => {
  const metrics = { width: 1366, height: 768, deviceScaleFactor: 2, mobile: false, screenWidth: 1366, screenHeight: 768 };
  await withPage({ lang: 'ja', metrics }, picture, async (page) => {
    await page.Emulation.setEmulatedMedia({ features: [{ name: 'prefers-reduced-motion', value: 'no-preference' }] });
    const drawn = await evaluate(page, 'Number(document.body.dataset.drawn)');
    // A press of the button, as a person's.
    await page.Runtime.evaluate({ expression: "document.getElementById('fullscreen').click()", userGesture: true });
    await until(page, `document.fullscreenElement?.id === 'picture' && Number(document.body.dataset.drawn) > ${drawn}`);
    assert.equal(await evaluate(page, 'location.hash'), '#v=2,2,3,3,1.1&seed=7&size=2732x1536');
    assert.deepEqual(await evaluate(page, "[document.getElementById('canvas').width, document.getElementById('canvas').height]"), [2732, 1536]);
    assert.equal(await evaluate(page, "document.getElementById('pause').getAttribute('aria-pressed')"), 'false');
    assert.equal(await text(page, 'fullscreen'), '全画面を終える');
    await page.Runtime.evaluate({ expression: "document.getElementById('fullscreen').click()", userGesture: true, awaitPromise: true });
    await until(page, "!document.fullscreenElement && document.getElementById('fullscreen').textContent === '全画面(G)'");
  });
});
