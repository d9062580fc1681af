// The page in Debian's chromium, served from 127.0.0.1: its pictures are the
// native renderer's, its errors the desktop's, its address the picture, its
// saves the renderer's files; it passes axe-core, keeps the controller's
// tab order, and works offline once loaded.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { bmpPixels, evaluate, launch, requireTestPackage, runNative, serve, tempDir, until } from './harness.mjs';
import { decodePng } from './png-decode.mjs';
import { translate } from '../site/texts.mjs';

let server;
let chromium;
let page;
const work = tempDir('browser');

before(async () => {
  server = await serve();
  chromium = await launch();
  page = chromium.client;
  // The loop starts paused, so the canvas keeps the still picture.
  await page.Emulation.setEmulatedMedia({ features: [{ name: 'prefers-reduced-motion', value: 'reduce' }] });
  // Keys go to the page as to a window with the focus.
  await page.Emulation.setFocusEmulationEnabled({ enabled: true });
  await open('');
  assert.equal(await evaluate(page, "document.getElementById('pause').getAttribute('aria-pressed')"), 'true');
});

after(async () => {
  await chromium?.close();
  await server?.stop();
  fs.rmSync(work, { recursive: true, force: true });
});

// Loads the page afresh (not as a new fragment of the page already open).
async function open(fragment) {
  await page.Page.navigate({ url: 'about:blank' });
  await page.Page.navigate({ url: server.url + fragment });
  await until(page, "document.body.dataset.ready === 'true'");
}

// The native renderer's BMP for args.
function nativeBmp(args) {
  const file = path.join(work, 'native.bmp');
  const result = runNative([...args, '-o', file], work);
  assert.equal(result.status, 0, result.stderr);
  return fs.readFileSync(file);
}

// The canvas's pixels as 0xRRGGBB, and their alpha.
async function canvasPixels() {
  const { width, height, data } = await evaluate(
    page,
    `new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))).then(() => {
      const c = document.getElementById('canvas');
      const bytes = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      let text = '';
      for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      return { width: c.width, height: c.height, data: btoa(text) };
    })`,
  );
  const bytes = Buffer.from(data, 'base64');
  const pixels = new Uint32Array(width * height);
  const alpha = new Uint8Array(width * height);
  for (let i = 0; i < pixels.length; i++) {
    pixels[i] = (bytes[4 * i] << 16) | (bytes[4 * i + 1] << 8) | bytes[4 * i + 2];
    alpha[i] = bytes[4 * i + 3];
  }
  return { width, height, pixels, alpha };
}

function differing(a, b) {
  let count = 0;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) count++;
  return count;
}

// Fills the controls as a person would and presses 描画; waits for the
// picture or the error box.
async function drawWith({ values, seed, size }) {
  await evaluate(
    page,
    `(() => {
      const set = (el, v) => { el.value = v; el.dispatchEvent(new Event('input', { bubbles: true })); };
      const values = ${JSON.stringify(values ?? null)};
      if (values) document.querySelectorAll('#grid-rows input').forEach((el, i) => set(el, values[i]));
      if (${JSON.stringify(seed !== undefined)}) set(document.getElementById('seed'), ${JSON.stringify(seed ?? '')});
      if (${JSON.stringify(size !== undefined)}) set(document.getElementById('size'), ${JSON.stringify(size ?? '')});
      window.drawnBefore = Number(document.body.dataset.drawn ?? 0);
      document.getElementById('draw').click();
    })()`,
  );
  await until(page, "Number(document.body.dataset.drawn ?? 0) > window.drawnBefore || document.getElementById('error').open");
}

async function closeError() {
  await evaluate(page, "document.getElementById('error-ok').click()");
  await until(page, "!document.getElementById('error').open");
}

const pictures = [
  { values: ['2', '2', '3', '3', '1.1'], seed: '7', size: '640x400' },
  { values: ['2', '3', '3', '2', '1.2'], seed: '123456789', size: '1280x800' },
  { values: ['4', '2', '1', '3', '-1.15'], seed: '18446744073709551615', size: '1920x1080' },
];

for (const picture of pictures) {
  test(`browser: Draw gives the native pixels (${picture.values.join(' ')}, seed ${picture.seed}, ${picture.size})`, async () => {
    await drawWith(picture);
    assert.equal(await evaluate(page, "document.getElementById('error').open"), false);
    const expected = bmpPixels(nativeBmp(['--seed', picture.seed, '--size', picture.size, ...picture.values]));
    const actual = await canvasPixels();
    assert.deepEqual([actual.width, actual.height], [expected.width, expected.height]);
    // The core's progress bar went along, up to the last wedge's start.
    const [position, max] = await evaluate(page, "[document.getElementById('bar').value, document.getElementById('bar').max]");
    assert.equal(max, 628);
    assert.ok(position > 600, `the progress bar stopped at ${position}`);
    const count = differing(actual.pixels, expected.pixels);
    assert.equal(count, 0, `${count} of ${expected.pixels.length} pixels differ from the native renderer's`);
  });
}

test('browser: a text that is no number shows the program\'s message and leaves the picture', async () => {
  await drawWith(pictures[0]);
  const before = await canvasPixels();
  const hash = await evaluate(page, 'location.hash');
  const cases = [
    { values: ['abc', '2', '3', '3', '1.1'], message: "'abc' は浮動小数点数ではありません." },
    { values: ['2', '2.5', '3', '3', '1.1'], message: "'2.5' は整数ではありません." },
    { values: ['2', '2', '3', '3', '1,1'], message: "'1,1' は浮動小数点数ではありません." },
    { values: ['2', '2', '3', '3', ''], message: "'' は浮動小数点数ではありません." },
  ];
  // The drawing's own refusals, as the native renderer words them.
  for (const values of [['0', '2', '0', '3', '1.1'], ['2', '2', '3', '3', '1']]) {
    const native = runNative(['-o', path.join(work, 'refused.bmp'), ...values], work);
    assert.equal(native.status, 1);
    cases.push({ values, message: native.stderr.replace(/^soramika-render: /, '').trimEnd() });
  }
  for (const { values, message } of cases) {
    await drawWith({ values });
    assert.equal(await evaluate(page, "document.getElementById('error').open"), true, values.join(' '));
    assert.equal(await evaluate(page, "document.getElementById('error-message').textContent"), message);
    await closeError();
    assert.equal(differing((await canvasPixels()).pixels, before.pixels), 0, `the picture changed after ${values.join(' ')}`);
    assert.equal(await evaluate(page, 'location.hash'), hash);
  }
});

test('browser: a seed that is no number is refused, the first beyond 2^64 - 1 too', async () => {
  for (const seed of ['-1', '7x', '18446744073709551616']) {
    await drawWith({ values: pictures[0].values, seed });
    assert.equal(await evaluate(page, "document.getElementById('error').open"), true, seed);
    assert.match(await evaluate(page, "document.getElementById('error-message').textContent"), new RegExp(`^'${seed}' は乱数の種ではありません`));
    await closeError();
  }
});

test('browser: the address is the picture', async () => {
  await drawWith(pictures[0]);
  assert.equal(await evaluate(page, 'location.hash'), '#v=2,2,3,3,1.1&seed=7&size=640x400');
  // Opening an address draws its picture; a "," in a text stays in it.
  await open('#v=2,3,3,2,1.2&seed=123456789&size=1280x800');
  assert.deepEqual(await evaluate(page, "[...document.querySelectorAll('#grid-rows input')].map((e) => e.value)"), pictures[1].values);
  assert.equal(await evaluate(page, "document.getElementById('seed').value"), '123456789');
  assert.equal(await evaluate(page, "document.getElementById('size').value"), '1280x800');
  const expected = bmpPixels(nativeBmp(['--seed', '123456789', '--size', '1280x800', ...pictures[1].values]));
  assert.equal(differing((await canvasPixels()).pixels, expected.pixels), 0);
  // A new fragment in the same page draws too.
  await evaluate(page, "window.drawnBefore = Number(document.body.dataset.drawn); location.hash = '#v=2,2,3,3,1.25&seed=5&size=640x400'");
  await until(page, 'Number(document.body.dataset.drawn) > window.drawnBefore');
  assert.equal(differing((await canvasPixels()).pixels, bmpPixels(nativeBmp(['--seed', '5', '2', '2', '3', '3', '1.25'])).pixels), 0);
  // An empty seed field: a seed of its own, which the address records.
  await drawWith({ values: pictures[0].values, seed: '', size: '640x400' });
  const hash = await evaluate(page, 'location.hash');
  const seed = /&seed=([0-9]+)&/.exec(hash)?.[1];
  assert.ok(seed, hash);
  assert.equal(differing((await canvasPixels()).pixels, bmpPixels(nativeBmp(['--seed', seed])).pixels), 0);
  await drawWith({ values: pictures[0].values, seed: '', size: '640x400' });
  assert.notEqual(await evaluate(page, 'location.hash'), hash);
  // The link: shown to copy by hand where the clipboard is refused, ...
  const href = await evaluate(page, 'location.href');
  await evaluate(page, "document.getElementById('link').click()");
  await until(page, "!document.getElementById('fallback').hidden");
  assert.equal(await evaluate(page, "document.getElementById('address').value"), href);
  assert.equal(await evaluate(page, 'document.activeElement.id'), 'address');
  // ... and copied where it is allowed.
  const origin = new URL(server.url).origin;
  await chromium.browser.Browser.grantPermissions({ permissions: ['clipboardReadWrite', 'clipboardSanitizedWrite'], origin });
  await evaluate(page, "document.getElementById('link').click()");
  await until(page, "document.getElementById('status').textContent === 'リンクをコピーしました.'");
  assert.equal(await evaluate(page, "document.getElementById('fallback').hidden"), true);
  assert.equal(await evaluate(page, 'navigator.clipboard.readText()'), href);
  await chromium.browser.Browser.resetPermissions();
});

// Presses 保存 and waits for the file chromium downloads: {name, bytes}.
async function saveAs(format) {
  const finished = new Map();
  let waiting = null;
  const onProgress = (event) => {
    if (event.state === 'completed' || event.state === 'canceled') finished.set(event.guid, event);
    waiting?.();
  };
  chromium.browser.on('Browser.downloadProgress', onProgress);
  try {
    const begun = new Promise((resolve) => chromium.browser.once('Browser.downloadWillBegin', resolve));
    await evaluate(page, `document.getElementById('format').value = '${format}'; document.getElementById('save').click()`);
    const { guid, suggestedFilename } = await begun;
    while (!finished.has(guid)) await new Promise((resolve) => (waiting = resolve));
    const event = finished.get(guid);
    assert.equal(event.state, 'completed');
    return { name: suggestedFilename, bytes: fs.readFileSync(event.filePath ?? path.join(chromium.downloads, suggestedFilename)) };
  } finally {
    chromium.browser.removeListener('Browser.downloadProgress', onProgress);
  }
}

test('browser: Save writes the native BMP, and a PNG of the same indices and palette', async () => {
  const picture = pictures[1];
  await drawWith(picture);
  const native = nativeBmp(['--seed', picture.seed, '--size', picture.size, ...picture.values]);
  const bmp = await saveAs('bmp');
  assert.equal(bmp.name, 'warp-123456789-1280x800.bmp');
  assert.ok(bmp.bytes.equals(native), 'the BMP differs from the native one');

  const png = await saveAs('png');
  assert.equal(png.name, 'warp-123456789-1280x800.png');
  const decoded = decodePng(png.bytes);
  const nativePngFile = path.join(work, 'native.png');
  runNative(['--seed', picture.seed, '--size', picture.size, ...picture.values, '-o', nativePngFile], work);
  const nativePng = decodePng(fs.readFileSync(nativePngFile));
  assert.deepEqual(decoded.palette, nativePng.palette);
  assert.ok(Buffer.from(decoded.indices).equals(Buffer.from(nativePng.indices)), 'the indices differ');
  const pixels = bmpPixels(native).pixels;
  assert.ok(pixels.every((rgb, i) => rgb === decoded.palette[decoded.indices[i]]));

  // 保存 pressed while a long drawing runs saves that drawing, named so.
  const slow = ['2', '2', '3', '3', '1.0003'];
  await evaluate(page, `window.drawnBefore = Number(document.body.dataset.drawn);
    ${JSON.stringify(slow)}.forEach((v, i) => (document.getElementById('value-' + i).value = v));
    document.getElementById('seed').value = '3';
    document.getElementById('size').value = '640x400';
    document.getElementById('draw').click()`);
  const during = await saveAs('bmp');
  assert.equal(during.name, 'warp-3-640x400.bmp');
  assert.ok(during.bytes.equals(nativeBmp(['--seed', '3', ...slow])), 'the BMP is not the drawing\'s');
  await evaluate(page, "document.getElementById('value-4').value = '1.1'");
});

test('browser: the loop shows the renderer\'s loop palettes, and pauses', async () => {
  await drawWith(pictures[0]);
  assert.equal(await evaluate(page, "document.getElementById('pause').getAttribute('aria-pressed')"), 'true');
  const still = bmpPixels(nativeBmp(['--seed', '7'])).pixels;
  // The native GIF's frames: frame k is the still picture through palette k.
  // Played for some 300 ms: frame k is the one 25 frames a second reach.
  await evaluate(page, "window.played = performance.now(); document.getElementById('pause').click()");
  await new Promise((r) => setTimeout(r, 300));
  const elapsed = await evaluate(page, "document.getElementById('pause').click(), performance.now() - window.played");
  assert.equal(await evaluate(page, "document.getElementById('pause').getAttribute('aria-pressed')"), 'true');
  const moving = (await canvasPixels()).pixels;
  const gifFile = path.join(work, 'loop.gif');
  assert.equal(runNative(['--seed', '7', '-o', gifFile], work).status, 0);
  const frames = gifPalettes(fs.readFileSync(gifFile));
  assert.equal(frames.length, 32);
  // The index of each pixel in the still picture, by frame 0's colours.
  const index = new Map(frames[0].map((rgb, i) => [rgb, i]));
  const shown = frames.findIndex((palette, k) => k > 0 && still.every((rgb, i) => palette[index.get(rgb)] === moving[i]));
  assert.ok(shown > 0, 'the canvas shows no frame of the loop after the first');
  const expected = Math.floor((elapsed * 25) / 1000) % 32;
  assert.ok(Math.abs(shown - expected) <= 1, `frame ${shown} after ${elapsed} ms`);
  // Paused, it stays.
  await new Promise((r) => setTimeout(r, 200));
  assert.equal(differing((await canvasPixels()).pixels, moving), 0);
});

// A GIF's colour tables, global first, then each frame's local one, as 0xRRGGBB.
function gifPalettes(bytes) {
  const tables = [];
  const table = (at, size) => {
    const colours = [];
    for (let i = 0; i < size; i++) colours.push((bytes[at + 3 * i] << 16) | (bytes[at + 3 * i + 1] << 8) | bytes[at + 3 * i + 2]);
    return colours;
  };
  let at = 13;
  if (bytes[10] & 0x80) at += 3 * (2 << (bytes[10] & 7));
  const skipBlocks = () => {
    while (bytes[at] !== 0) at += bytes[at] + 1;
    at++;
  };
  while (at < bytes.length && bytes[at] !== 0x3b) {
    if (bytes[at] === 0x21) {
      at += 2;
      skipBlocks();
    } else if (bytes[at] === 0x2c) {
      const flags = bytes[at + 9];
      at += 10;
      if (flags & 0x80) {
        const size = 2 << (flags & 7);
        tables.push(table(at, size));
        at += 3 * size;
      }
      at++;
      skipBlocks();
    } else {
      throw new Error(`GIF block ${bytes[at]}`);
    }
  }
  return tables;
}

test('browser: axe-core finds no violations, and Tab follows the controller\'s order', async () => {
  await open('#v=2,2,3,3,1.1&seed=7&size=640x400');
  const axe = fs.readFileSync(requireTestPackage.resolve('axe-core/axe.min.js'), 'utf8');
  await evaluate(page, axe);
  const violations = await evaluate(page, 'axe.run(document).then((r) => r.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target).join(" ")}`))');
  assert.deepEqual(violations, []);
  // With the error box open too.
  await drawWith({ values: ['abc', '2', '3', '3', '1.1'] });
  const boxViolations = await evaluate(page, 'axe.run(document).then((r) => r.violations.map((v) => v.id))');
  assert.deepEqual(boxViolations, []);
  await closeError();

  await evaluate(page, "document.getElementById('value-0').focus()");
  const order = [];
  for (let i = 0; i < 13; i++) {
    order.push(await evaluate(page, 'document.activeElement.id'));
    await page.Input.dispatchKeyEvent({ type: 'keyDown', key: 'Tab', code: 'Tab', windowsVirtualKeyCode: 9 });
    await page.Input.dispatchKeyEvent({ type: 'keyUp', key: 'Tab', code: 'Tab', windowsVirtualKeyCode: 9 });
  }
  // The table, then 画面の横幅 (here the size), 描画, 画面の縦高さ (here the
  // seed), 保存 and 描画の種類, as in the controller; then the new controls.
  assert.deepEqual(order, ['value-0', 'value-1', 'value-2', 'value-3', 'value-4', 'size', 'draw', 'seed', 'save', 'kind', 'format', 'centre', 'palette']);
  const keys = await evaluate(page, "Object.fromEntries([...document.querySelectorAll('[accesskey]')].map((e) => [e.id, e.accessKey]))");
  assert.deepEqual(keys, { 'value-0': 'p', size: 'w', draw: 'd', seed: 'e', save: 's', kind: 'v', format: 'f', centre: 'n', palette: 'o', background: 'b', link: 'l', pause: 'a', fullscreen: 'g', cancel: 'c' });
  // Alt+D draws, as the controller's 描画(&D).
  await evaluate(page, "window.drawnBefore = Number(document.body.dataset.drawn); document.getElementById('value-0').value = '2'; document.getElementById('seed').value = '8'; document.getElementById('seed').focus()");
  const altD = { key: 'd', code: 'KeyD', windowsVirtualKeyCode: 68, modifiers: 1, text: 'd', unmodifiedText: 'd' };
  await page.Input.dispatchKeyEvent({ type: 'keyDown', ...altD });
  await page.Input.dispatchKeyEvent({ type: 'keyUp', ...altD });
  await until(page, 'Number(document.body.dataset.drawn) > window.drawnBefore');
  assert.match(await evaluate(page, 'location.hash'), /&seed=8&/);
});

test('browser: while a long drawing runs, the waiting window\'s bar moves and the page answers', async () => {
  await evaluate(page, "window.drawnBefore = Number(document.body.dataset.drawn); document.getElementById('value-4').value = '1.0003'; document.getElementById('draw').click()");
  await until(page, "!document.getElementById('waiting').hidden && document.getElementById('bar').value > 0");
  const first = await evaluate(page, "document.getElementById('bar').value");
  const started = Date.now();
  await until(page, `document.getElementById('bar').value > ${first} || Number(document.body.dataset.drawn) > window.drawnBefore`);
  // The page's own thread is free: an answer comes at once.
  const answered = Date.now();
  await evaluate(page, '1 + 1');
  assert.ok(Date.now() - answered < 250, 'the page was busy');
  assert.ok(Date.now() - started < 20000);
  await until(page, 'Number(document.body.dataset.drawn) > window.drawnBefore');
  assert.equal(await evaluate(page, "document.getElementById('waiting').hidden"), true);
  await evaluate(page, "document.getElementById('value-4').value = '1.1'");
});

// The page's state: the fields, the address and how many pictures it drew.
const fields = () =>
  evaluate(page, "({ values: [...document.querySelectorAll('#grid-rows input')].map((e) => e.value), seed: document.getElementById('seed').value, size: document.getElementById('size').value, hash: location.hash })");
const typeNames = () => evaluate(page, "[...document.getElementById('kind').options].map((o) => o.value).join(', ')");
const drawnCount = () => evaluate(page, 'Number(document.body.dataset.drawn ?? 0)');
const slow = { values: ['2', '2', '3', '3', '1.0003'], seed: '3', size: '640x400' };
const hashOf = (p) => `#v=${p.values.join(',')}&seed=${p.seed}&size=${p.size}`;
const nativeOf = (p) => bmpPixels(nativeBmp(['--seed', p.seed, '--size', p.size, ...p.values]));
const drawingShown = () => until(page, "!document.getElementById('waiting').hidden && document.getElementById('bar').value > 0");

// What a slow drawing started before would have given by now, had it not
// been cancelled: it ends in some 2.5 s.
async function outlast() {
  await new Promise((r) => setTimeout(r, 4000));
}

async function assertShows(p, message) {
  const state = await fields();
  assert.deepEqual(state, { values: p.values, seed: p.seed, size: p.size, hash: hashOf(p) }, message);
  const expected = nativeOf(p);
  const actual = await canvasPixels();
  assert.deepEqual([actual.width, actual.height], [expected.width, expected.height], message);
  assert.equal(differing(actual.pixels, expected.pixels), 0, message);
}

test('browser: the last address wins: a new fragment, and Back, during a slow drawing', async () => {
  const first = { values: ['2', '2', '3', '3', '1.1'], seed: '7', size: '640x400' };
  const other = { values: ['2', '3', '3', '2', '1.2'], seed: '11', size: '1280x800' };
  await open(hashOf(first));
  // A pasted link while the slow one draws.
  await evaluate(page, `location.hash = ${JSON.stringify(hashOf(slow))}`);
  await drawingShown();
  let drawn = await drawnCount();
  await evaluate(page, `location.hash = ${JSON.stringify(hashOf(other))}`);
  await until(page, `Number(document.body.dataset.drawn) > ${drawn} && document.getElementById('waiting').hidden`);
  await outlast();
  await assertShows(other, 'after a new fragment');
  // Back while another slow one draws: the entry gone back to wins.
  const slower = { ...slow, seed: '4' };
  await evaluate(page, `location.hash = ${JSON.stringify(hashOf(slower))}`);
  await drawingShown();
  drawn = await drawnCount();
  await evaluate(page, 'history.back()');
  await until(page, `Number(document.body.dataset.drawn) > ${drawn} && document.getElementById('waiting').hidden`);
  await outlast();
  await assertShows(other, 'after Back');
  // Forward draws the entry again, to the end.
  drawn = await drawnCount();
  await evaluate(page, 'history.forward()');
  await until(page, `Number(document.body.dataset.drawn) > ${drawn}`, 60000);
  await assertShows(slower, 'after Forward');
});

test('browser: 描画 during a drawing starts again with the values then in the fields', async () => {
  await open(hashOf({ values: ['2', '2', '3', '3', '1.1'], seed: '7', size: '640x400' }));
  const drawn = await drawnCount();
  await evaluate(page, `${JSON.stringify(slow.values)}.forEach((v, i) => (document.getElementById('value-' + i).value = v));
    document.getElementById('seed').value = '3'; document.getElementById('draw').click()`);
  await drawingShown();
  const last = { values: ['2', '2', '3', '3', '1.25'], seed: '9', size: '400x640' };
  await evaluate(page, `document.getElementById('value-4').value = '1.25'; document.getElementById('seed').value = '9';
    document.getElementById('size').value = '400x640'; document.getElementById('draw').click()`);
  await until(page, `Number(document.body.dataset.drawn) > ${drawn}`);
  await outlast();
  assert.equal(await drawnCount(), drawn + 1, 'the first drawing came to the screen too');
  await assertShows(last, 'after the second 描画');
  // Each drawing of 描画 is an entry of its own: Back is the one before.
  await evaluate(page, 'history.back()');
  await until(page, `Number(document.body.dataset.drawn) > ${drawn + 1}`);
  assert.equal(await evaluate(page, 'location.hash'), '#v=2,2,3,3,1.1&seed=7&size=640x400');
});

test('browser: the waiting window cancels; the screen and the address keep the picture', async () => {
  const shown = { values: ['2', '2', '3', '3', '1.1'], seed: '7', size: '640x400' };
  await open(hashOf(shown));
  const drawn = await drawnCount();
  // A drawing of 描画, and one of a new address.
  for (const start of [
    `${JSON.stringify(slow.values)}.forEach((v, i) => (document.getElementById('value-' + i).value = v)); document.getElementById('draw').click()`,
    `location.hash = ${JSON.stringify(hashOf({ ...slow, seed: '5' }))}`,
  ]) {
    await evaluate(page, start);
    await drawingShown();
    assert.equal(await evaluate(page, "document.getElementById('cancel').textContent"), '中止(C)');
    await evaluate(page, "document.getElementById('cancel').click()");
    assert.equal(await evaluate(page, "document.getElementById('waiting').hidden"), true);
    assert.equal(await evaluate(page, "document.getElementById('status').textContent"), '描画を中止しました.');
    assert.equal(await evaluate(page, 'location.hash'), hashOf(shown));
  }
  await outlast();
  assert.equal(await drawnCount(), drawn);
  assert.equal(differing((await canvasPixels()).pixels, nativeOf(shown).pixels), 0);
  // The page draws on after a cancel.
  const next = { values: ['2', '2', '3', '3', '1.25'], seed: '6', size: '640x400' };
  await drawWith(next);
  await assertShows(next, 'after a cancel');
  const bmp = await saveAs('bmp');
  assert.ok(bmp.bytes.equals(nativeBmp(['--seed', '6', ...next.values])), 'the BMP after a cancel');
});

test('browser: a size, seed or type the renderer refuses is shown with its message, and nothing drawn', async () => {
  const shown = { values: ['2', '2', '3', '3', '1.1'], seed: '7', size: '640x400' };
  await open(hashOf(shown));
  const drawn = await drawnCount();
  const cases = [
    { hash: '#v=2,2,3,3,1.1&seed=7&size=800x60O', message: "'800x60O' は画面の大きさではありません (横x縦, それぞれ 1 から 16384, 合わせて 268435456 画素まで)" },
    { hash: '#v=2,2,3,3,1.1&seed=7&size=big', message: "'big' は画面の大きさではありません (横x縦, それぞれ 1 から 16384, 合わせて 268435456 画素まで)" },
    { hash: '#v=2,2,3,3,1.1&seed=7&size=16385x1', message: "'16385x1' は画面の大きさではありません (横x縦, それぞれ 1 から 16384, 合わせて 268435456 画素まで)" },
    { hash: '#v=2,2,3,3,1.1&seed=-7&size=640x400', message: "'-7' は乱数の種ではありません (0 から 18446744073709551615 までの整数)" },
    { hash: '#v=2,2,3,3,1.1&type=nothing&seed=7&size=640x400', message: `'nothing' という描画の種類はありません (${await typeNames()})` },
    { hash: '#v=2,2,3,3,abc&seed=7&size=640x400', message: "'abc' は浮動小数点数ではありません." },
  ];
  for (const { hash, message } of cases) {
    await evaluate(page, `location.hash = ${JSON.stringify(hash)}`);
    await until(page, "document.getElementById('error').open");
    assert.equal(await evaluate(page, "document.getElementById('error-message').textContent"), message, hash);
    await closeError();
    // The address names what is on the screen.
    assert.equal(await evaluate(page, 'location.hash'), hashOf(shown), hash);
  }
  assert.equal(await drawnCount(), drawn);
  assert.equal(differing((await canvasPixels()).pixels, nativeOf(shown).pixels), 0);
  // The first size beyond the bound is refused, the largest side drawn.
  await evaluate(page, "document.getElementById('seed').value = '7'");
  await drawWith({ values: shown.values, size: '16384x1' });
  assert.equal(await evaluate(page, "document.getElementById('error').open"), false);
  assert.equal(await evaluate(page, 'location.hash'), '#v=2,2,3,3,1.1&seed=7&size=16384x1');
});

test('browser: the pause button shows its state, and 保存 while paused saves the frame on the screen', async () => {
  await open('#v=2,2,3,3,1.1&seed=7&size=640x400');
  const look = () => evaluate(page, "(() => { const s = getComputedStyle(document.getElementById('pause')); return [s.backgroundColor, s.color].join(' '); })()");
  assert.equal(await evaluate(page, "document.getElementById('pause').getAttribute('aria-pressed')"), 'true');
  const pressed = await look();
  await evaluate(page, "document.getElementById('pause').click()");
  assert.equal(await evaluate(page, "document.getElementById('pause').getAttribute('aria-pressed')"), 'false');
  assert.notEqual(await look(), pressed, 'the button looks the same pressed or not');
  await new Promise((r) => setTimeout(r, 400));
  await evaluate(page, "document.getElementById('pause').click()");
  const onScreen = (await canvasPixels()).pixels;
  const still = nativeOf({ values: ['2', '2', '3', '3', '1.1'], seed: '7', size: '640x400' }).pixels;
  assert.notEqual(differing(onScreen, still), 0, 'the loop did not move');
  const bmp = await saveAs('bmp');
  assert.equal(differing(bmpPixels(bmp.bytes).pixels, onScreen), 0, 'the BMP is not the frame on the screen');
  const png = decodePng((await saveAs('png')).bytes);
  assert.ok(onScreen.every((rgb, i) => rgb === png.palette[png.indices[i]]), 'the PNG is not the frame on the screen');
  // Saved as the renderer writes that frame of its loop.
  const gifFile = path.join(work, 'paused.gif');
  assert.equal(runNative(['--seed', '7', '-o', gifFile], work).status, 0);
  const frames = gifPalettes(fs.readFileSync(gifFile));
  assert.ok(frames.some((palette) => png.palette.every((rgb, i) => rgb === palette[i])), 'the PNG palette is no frame of the loop');
});

test('browser: a centre in the address, typed as --centre takes it, gives the renderer\'s pixels', async () => {
  for (const { size, centre } of [
    { size: '1280x800', centre: '30%,60%' },
    { size: '400x640', centre: '33.333333%,66.666667%' },
    { size: '640x400', centre: '639,0' },
  ]) {
    const hash = `#v=2,2,3,3,1.1&seed=7&size=${size}&centre=${centre.replaceAll('%', '%25')}`;
    await open(hash);
    assert.equal(await evaluate(page, "document.getElementById('centre').value"), centre);
    assert.equal(await evaluate(page, 'location.hash'), hash);
    const expected = bmpPixels(nativeBmp(['--seed', '7', '--size', size, '--centre', centre]));
    assert.equal(differing((await canvasPixels()).pixels, expected.pixels), 0, hash);
  }
  // One beyond the picture is refused as the renderer refuses it.
  await evaluate(page, "location.hash = '#v=2,2,3,3,1.1&seed=7&size=640x400&centre=640,0'");
  await until(page, "document.getElementById('error').open");
  assert.equal(await evaluate(page, "document.getElementById('error-message').textContent"), "'640,0' は 640x400 の絵の外です (X は 0 から 639, Y は 0 から 399)");
  await closeError();
  assert.equal(await evaluate(page, 'location.hash'), '#v=2,2,3,3,1.1&seed=7&size=640x400&centre=639,0');
  // An address without one radiates from the middle again.
  await evaluate(page, "window.drawnBefore = Number(document.body.dataset.drawn); location.hash = '#v=2,2,3,3,1.1&seed=7&size=640x400'");
  await until(page, 'Number(document.body.dataset.drawn) > window.drawnBefore');
  assert.equal(await evaluate(page, "document.getElementById('centre').value"), '');
  assert.equal(differing((await canvasPixels()).pixels, bmpPixels(nativeBmp(['--seed', '7'])).pixels), 0);
});

test('browser: a click on the picture makes that pixel the centre', async () => {
  await open('#v=2,2,3,3,1.1&seed=7&size=1280x800');
  // A point of the screen near pixel (100, 600) of the picture, and the
  // pixel under it: the picture is centred in the canvas's box at the scale
  // that fits it whole.
  const { x, y, pixel } = await evaluate(page, `(() => {
    const c = document.getElementById('canvas');
    const box = c.getBoundingClientRect();
    const scale = Math.min(box.width / c.width, box.height / c.height);
    const left = box.left + (box.width - c.width * scale) / 2;
    const top = box.top + (box.height - c.height * scale) / 2;
    const x = Math.round(left + 100.5 * scale);
    const y = Math.round(top + 600.5 * scale);
    return { x, y, pixel: Math.floor((x - left) / scale) + ',' + Math.floor((y - top) / scale) };
  })()`);
  assert.ok(/^(99|100|101),(599|600|601)$/.test(pixel), pixel);
  const drawn = await drawnCount();
  for (const type of ['mousePressed', 'mouseReleased']) await page.Input.dispatchMouseEvent({ type, x, y, button: 'left', clickCount: 1 });
  await until(page, `Number(document.body.dataset.drawn) > ${drawn}`);
  assert.equal(await evaluate(page, "document.getElementById('centre').value"), pixel);
  assert.equal(await evaluate(page, 'location.hash'), `#v=2,2,3,3,1.1&seed=7&size=1280x800&centre=${pixel}`);
  const expected = bmpPixels(nativeBmp(['--seed', '7', '--size', '1280x800', '--centre', pixel]));
  assert.equal(differing((await canvasPixels()).pixels, expected.pixels), 0);
});

test('browser: the palettes and backgrounds the renderer offers, in its colours, transparent by alpha too', async () => {
  for (const { palette, background, size } of [
    { palette: 'fire', size: '640x400' },
    { palette: '#ff8000,#0080ff', background: 'navy', size: '400x640' },
    { palette: 'hyperspace', background: 'transparent', size: '640x400' },
    { background: '#203040', size: '640x400' },
  ]) {
    const options = [palette && `palette=${encodeURIComponent(palette)}`, background && `background=${encodeURIComponent(background)}`].filter(Boolean);
    const hash = `#v=2,2,3,3,1.1&seed=7&size=${size}&${options.join('&')}`;
    await open(hash);
    assert.equal(await evaluate(page, "document.getElementById('error').open"), false, hash);
    assert.equal(await evaluate(page, 'location.hash'), hash.replace(/%2C/g, ','));
    const args = ['--seed', '7', '--size', size, ...(palette ? ['--palette', palette] : []), ...(background ? ['--background', background] : [])];
    const file = path.join(work, 'colours.png');
    assert.equal(runNative([...args, '-o', file], work).status, 0);
    const native = decodePng(fs.readFileSync(file));
    const shown = await canvasPixels();
    let wrong = 0;
    for (let i = 0; i < shown.pixels.length; i++) {
      const k = native.indices[i];
      // A transparent pixel is black of no alpha on the canvas.
      const rgb = native.alpha[k] === 0 ? 0 : native.palette[k];
      if (shown.pixels[i] !== rgb || shown.alpha[i] !== native.alpha[k]) wrong++;
    }
    assert.equal(wrong, 0, `${wrong} pixels differ for ${hash}`);
    // The page's PNG: the renderer's palette, alpha and indices.
    const png = decodePng((await saveAs('png')).bytes);
    assert.deepEqual(png.palette, native.palette, hash);
    assert.deepEqual(png.alpha, native.alpha, hash);
    assert.ok(Buffer.from(png.indices).equals(Buffer.from(native.indices)), hash);
    if (background !== 'transparent') {
      const bmp = await saveAs('bmp');
      assert.ok(bmp.bytes.equals(nativeBmp(args)), `the BMP of ${hash}`);
    }
  }
  // The renderer's refusals, in Japanese here (its own words in English).
  for (const [option, text] of [
    ['palette', 'sunset'],
    ['palette', '#ff0000,#00ff00,#0000ff'],
    ['palette', 'red,nocolour'],
    ['background', 'nocolour'],
  ]) {
    await evaluate(page, `location.hash = ${JSON.stringify(`#v=2,2,3,3,1.1&seed=7&size=640x400&${option}=${encodeURIComponent(text)}`)}`);
    await until(page, "document.getElementById('error').open");
    const native = runNative([`--${option}`, text, '-o', path.join(work, 'refused.png')], work);
    assert.equal(await evaluate(page, "document.getElementById('error-message').textContent"), translate(native.stderr.split('\n')[0].replace(/^soramika-render: /, ''), 'ja'));
    assert.match(await evaluate(page, "document.getElementById('error-message').textContent"), /(ではなく|ではありません)/);
    await closeError();
  }
});

test('browser: once loaded, the page works offline', async () => {
  await open('#v=2,2,3,3,1.1&seed=7&size=640x400');
  await until(page, 'navigator.serviceWorker.controller');
  // What chromium asks of an app to install.
  assert.deepEqual((await page.Page.getInstallabilityErrors()).installabilityErrors, []);
  await server.stop();
  await page.Page.reload({ ignoreCache: false });
  await until(page, "document.body.dataset.ready === 'true'");
  assert.equal(differing((await canvasPixels()).pixels, bmpPixels(nativeBmp(['--seed', '7'])).pixels), 0);
  const manifest = await evaluate(page, "fetch('manifest.webmanifest').then((r) => r.json())");
  assert.ok(manifest.icons.some((icon) => icon.sizes === '512x512'));
});
