// The web edition's drawing against the native renderer's, side by side in
// one run: for each case, in turns, soramika-render writing a BMP (the whole
// process, as a user waits for it), the WebAssembly core's draw() under node,
// and the same core's draw() in a page of headless chromium served from
// 127.0.0.1; then the page's memory after one and after six 3840 x 2160
// drawings. Prints the best of ROUNDS for each and the ratios.
//
//   bash scripts/web.sh build && bash scripts/web.sh test  (once: the site,
//   the native renderer and the browser packages), then
//   node bench/web_speed.mjs [ROUNDS]
//
// SORAMIKA_RENDER names the native renderer (default: the one web.sh builds).
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { out, native, tempDir, serve, launch, evaluate } from '../web/test/harness.mjs';

const rounds = Number(process.argv[2] ?? 3);
// The slowest accepted value sets found by bisecting each family to the
// edge of what the renderer accepts at 640 x 400, and the defaults at 4K.
const cases = [
  { name: 'defaults 640x400', texts: ['2', '2', '3', '3', '1.1'], width: 640, height: 400 },
  {
    name: 'thin spokes, speed 16000',
    texts: ['0.0015683199506621576', '0', '0.0015683199506621576', '0', '16000'],
    width: 640,
    height: 400,
  },
  {
    name: 'thin bow-ties, speed -1000',
    texts: ['0.004587389781024287', '0', '0.004587389781024287', '0', '-1000'],
    width: 640,
    height: 400,
  },
  {
    name: 'speed nearest 1',
    texts: ['2', '2', '3', '3', '1.0001003442555294'],
    width: 640,
    height: 400,
  },
  { name: 'defaults 3840x2160', texts: ['2', '2', '3', '3', '1.1'], width: 3840, height: 2160 },
];
const seed = '20260101';

const { default: SoramikaCore } = await import(path.join(out, 'site/soramika-core.mjs'));
const core = await SoramikaCore({ wasmBinary: fs.readFileSync(path.join(out, 'site/soramika-core.wasm')) });

const folder = tempDir('bench');
function nativeSeconds(c) {
  const file = path.join(folder, 'warp.bmp');
  const started = process.hrtime.bigint();
  execFileSync(native, ['--seed', seed, '--size', `${c.width}x${c.height}`, '-o', file, '--', ...c.texts]);
  return Number(process.hrtime.bigint() - started) / 1e9;
}
function nodeSeconds(c) {
  const started = process.hrtime.bigint();
  const drawn = core.draw(0, c.texts, seed, c.width, c.height, undefined);
  const seconds = Number(process.hrtime.bigint() - started) / 1e9;
  if (!drawn.ok) throw new Error(`${c.name}: ${drawn.message}`);
  return seconds;
}

const server = await serve();
const browser = await launch();
// The browser and the server end whatever a case does.
let best, afterOne, afterSix;
try {
  const { client } = browser;
  // The core loaded into the page as window.core.
  const loadCore = async () => {
    await new Promise((r) => setTimeout(r, 500));
    await evaluate(
      client,
      `import('${new URL("soramika-core.mjs", server.url)}').then(async (m) => { window.core = await m.default(); return true; })`,
    );
  };
  await client.Page.navigate({ url: `${new URL("soramika-core.mjs", server.url)}` });
  await loadCore();
  async function pageSeconds(c) {
    const seconds = await evaluate(
      client,
      `(() => { const t = performance.now();
        const d = core.draw(0, ${JSON.stringify(c.texts)}, '${seed}', ${c.width}, ${c.height}, undefined);
        if (!d.ok) throw new Error(d.message); return (performance.now() - t) / 1000; })()`,
    );
    return seconds;
  }

  best = cases.map(() => ({ native: Infinity, node: Infinity, page: Infinity }));
  for (let round = 0; round < rounds; ++round) {
    for (const [i, c] of cases.entries()) {
      best[i].native = Math.min(best[i].native, nativeSeconds(c));
      best[i].node = Math.min(best[i].node, nodeSeconds(c));
      best[i].page = Math.min(best[i].page, await pageSeconds(c));
    }
  }

  // The page's memory: its renderer process's JS heap and the module's memory
  // after one and after six 4K drawings, each result dropped and the garbage
  // collected.
  async function memory() {
    await client.HeapProfiler.collectGarbage();
    return evaluate(
      client,
      `({ heap: performance.memory.usedJSHeapSize, wasm: core.asm.memory.buffer.byteLength })`,
    );
  }
  const big = cases[cases.length - 1];
  await client.Page.reload();
  await loadCore();
  await pageSeconds(big);
  afterOne = await memory();
  for (let k = 1; k < 6; ++k) await pageSeconds(big);
  afterSix = await memory();
} finally {
  await browser.close();
  server.stop();
}
fs.rmSync(folder, { recursive: true, force: true });

const ms = (s) => `${(s * 1000).toFixed(1)} ms`;
console.log(`load average: ${fs.readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')}`);
console.log('case | native | node | page | node/native | page/native');
for (const [i, c] of cases.entries()) {
  const b = best[i];
  console.log(
    `${c.name} | ${ms(b.native)} | ${ms(b.node)} | ${ms(b.page)} | ${(b.node / b.native).toFixed(2)} | ${(b.page / b.native).toFixed(2)}`,
  );
}
const mb = (bytes) => `${(bytes / 2 ** 20).toFixed(0)} MB`;
console.log(
  `page memory after one 4K drawing: JS heap ${mb(afterOne.heap)}, module ${mb(afterOne.wasm)}; ` +
    `after six: JS heap ${mb(afterSix.heap)}, module ${mb(afterSix.wasm)}`,
);
