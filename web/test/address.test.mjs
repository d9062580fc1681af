// The page's reading of the address and its messages, beside the native
// renderer's: the sizes and seeds it takes and refuses, in its words.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { centreIn, formatAddress, parseAddress, parseCentre, parseSeed, parseSize } from '../site/address.mjs';
import { message, preferredLanguage, translate } from '../site/texts.mjs';
import { out, runNative, tempDir } from './harness.mjs';

const { default: SoramikaCore } = await import(path.join(out, 'site/soramika-core.mjs'));
const wasmBinary = fs.readFileSync(path.join(out, 'site/soramika-core.wasm'));
const core = await SoramikaCore({ wasmBinary });
const { palettes } = core.themes();
const typeNames = core.kinds().map((k) => k.name).join(', ');

const work = tempDir('address');
// The renderer's first line on standard error, without its name.
const nativeProblem = (args) => {
  const result = runNative([...args, '-o', path.join(work, 'x.bmp')], work);
  return { status: result.status, problem: result.stderr.split('\n')[0].replace(/^soramika-render: /, '') };
};

test('address: sizes as --size takes them, the refused ones in the renderer\'s words', () => {
  const cases = [
    ['1x1', { width: 1, height: 1 }],
    ['640X400', { width: 640, height: 400 }],
    ['16384x16', { width: 16384, height: 16 }],
    ['16384x16384', { width: 16384, height: 16384 }],
    ['0x400', null],
    ['16385x1', null],
    ['16384x16385', null],
    ['640x', null],
    ['x400', null],
    ['640', null],
    [' 640x400', null],
    ['+640x400', null],
    ['640x400x', null],
    ['640.0x400', null],
  ];
  for (const [text, expected] of cases) {
    assert.deepEqual(parseSize(text), expected, text);
    if (expected) continue;
    const native = nativeProblem(['--size', text]);
    assert.equal(native.status, 2, text);
    assert.equal(message('size', 'en', text), native.problem, text);
  }
  // A size the renderer takes, drawn small enough to try.
  assert.equal(nativeProblem(['--size', '16384x16']).status, 0);
});

test('address: seeds as --seed takes them', () => {
  for (const [text, expected] of [
    ['0', '0'],
    ['007', '7'],
    ['18446744073709551615', '18446744073709551615'],
    ['18446744073709551616', null],
    ['-1', null],
    ['', null],
    ['1e3', null],
  ]) {
    assert.equal(parseSeed(text), expected, text);
    if (expected === null && text !== '') assert.equal(message('seed', 'en', text), nativeProblem(['--seed', text]).problem, text);
  }
});

test('address: centres as --centre takes them, the refused ones in the renderer\'s words', () => {
  // [text, the pixel in 640 x 400, or null: refused as no centre, or
  // 'outside': a centre outside the picture].
  const cases = [
    ['0,0', { x: 0, y: 0 }],
    ['639,399', { x: 639, y: 399 }],
    ['640,0', 'outside'],
    ['0,400', 'outside'],
    ['16383,0', 'outside'],
    ['16384,0', null],
    ['50%,50%', { x: 320, y: 200 }],
    ['100%,100%', { x: 639, y: 399 }],
    ['100.000000%,0%', { x: 639, y: 0 }],
    ['100.000001%,0', null],
    ['101%,0', null],
    ['33.333333%,66.666667%', { x: 213, y: 266 }],
    ['33.3333333%,0', null],
    ['50.%,0', null],
    ['.5%,0', null],
    ['+5,0', null],
    ['5,0,0', null],
    ['5', null],
    ['', null],
  ];
  for (const [text, expected] of cases) {
    const parsed = parseCentre(text);
    if (expected === null) {
      assert.equal(parsed, null, text);
      if (text !== '') assert.equal(message('centre', 'en', text), nativeProblem(['--centre', text]).problem, text);
      continue;
    }
    assert.ok(parsed, text);
    const pixel = centreIn(parsed, 640, 400);
    if (expected === 'outside') {
      assert.equal(pixel, null, text);
      assert.equal(message('outside', 'en', text, 640, 400, 639, 399), nativeProblem(['--centre', text]).problem, text);
    } else {
      assert.deepEqual(pixel, expected, text);
      assert.equal(nativeProblem(['--centre', text]).status, 0, text);
    }
  }
});

test('address: a fragment names the options by their long names, and reads back', () => {
  const picture = { values: ['2', '1,5', '3', '3', '1.1'], type: 'warp', seed: '7', size: '1080x1920', centre: '30%,60%', palette: '#ff8000,red', background: 'transparent' };
  const fragment = formatAddress(picture);
  assert.equal(fragment, '#v=2,1%2C5,3,3,1.1&type=warp&seed=7&size=1080x1920&centre=30%25,60%25&palette=%23ff8000,red&background=transparent');
  assert.deepEqual(parseAddress(fragment), picture);
  assert.equal(formatAddress({ values: ['2'], seed: '1', size: '1x1', centre: '' }), '#v=2&seed=1&size=1x1');
  // Keys it does not know, and broken escapes, name nothing.
  assert.deepEqual(parseAddress('#values=1&seed=%E0&size=2x2&x'), { values: undefined, type: undefined, seed: undefined, size: '2x2', centre: undefined, palette: undefined, background: undefined });
});

test('texts: the language the browser prefers, Japanese before English', () => {
  for (const [languages, expected] of [
    [['ja-JP', 'en-US'], 'ja'],
    [['en-GB', 'ja'], 'en'],
    [['fr', 'ja'], 'ja'],
    [['fr', 'de'], 'en'],
    [[], 'en'],
  ])
    assert.equal(preferredLanguage(languages), expected, languages.join(' '));
});

test('texts: the programs\' messages in English, with the rows named in English', () => {
  // The drawing's refusals, as the native renderer words them.
  const tooSlow = nativeProblem(['2', '2', '3', '3', '1.00001']).problem;
  const cases = [
    ["'abc' は浮動小数点数ではありません.", "'abc' is not a valid floating point value"],
    ["'2.5' は整数ではありません.", "'2.5' is not a valid integer value"],
    [nativeProblem(['0', '2', '0', '3', '1.1']).problem, 'the sum of f:line width (min) and f:gap width (min) must be greater than 0'],
    [nativeProblem(['2', '2', '3', '3', '1']).problem, 'f:warp speed must be greater than 1 or less than -1'],
    [nativeProblem(['2', '-1', '3', '3', '1.1']).problem, 'i:line width (rnd) must be 0 or more'],
    [tooSlow, 'these values take too long to draw (make the sum of f:line width (min) and f:gap width (min), or the absolute value of f:warp speed, larger)'],
    ['メモリが足りません.', 'out of memory'],
    // One the table does not know stays as it was.
    ['なにか.', 'なにか.'],
  ];
  for (const [japanese, english] of cases) {
    assert.equal(translate(japanese, 'en'), english, japanese);
    assert.equal(translate(japanese, 'ja'), japanese);
  }
  // The renderer's refusals of colours, in its English and in Japanese.
  for (const [args, japanese] of [
    [['--palette', 'sunset'], `色は ${palettes.join(', ')} か ',' で区切った色にしてください ('sunset' ではなく)`],
    [['--palette', 'red,nocolour'], "'nocolour' は色ではありません (#rgb, #rrggbb, rgb(r,g,b) か CSS の 148 の色の名前)"],
    [['--palette', 'red,lime,blue'], '色の数は 2, 4, 8, 16 or 32 にしてください (3 ではなく)'],
    [['--background', 'nocolour'], "背景は transparent か色 (#rgb, #rrggbb, rgb(r,g,b) か CSS の 148 の色の名前) にしてください ('nocolour' ではなく)"],
  ]) {
    const { problem } = nativeProblem(args);
    assert.equal(translate(problem, 'ja'), japanese, problem);
    assert.equal(translate(problem, 'en'), problem);
  }
  // The page's own: a "." only after a character above ".".
  assert.equal(message('type', 'ja', 'x', typeNames), `'x' という描画の種類はありません (${typeNames})`);
  assert.equal(message('type', 'en', 'x', typeNames), nativeProblem(['--type', 'x']).problem);
});
