// The command-line twin against the native renderer: the same files, the
// same messages on standard error, the same exit statuses.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { bmpPixels, native, out, runNative, tempDir } from './harness.mjs';
import { decodePng } from './png-decode.mjs';

const twin = path.join(out, 'soramika-render.mjs');

function runTwin(args, cwd, env = process.env) {
  try {
    const stdout = execFileSync(process.execPath, [twin, ...args], { cwd, env, stdio: ['ignore', 'pipe', 'pipe'] });
    return { status: 0, stdout, stderr: '' };
  } catch (error) {
    return { status: error.status, stdout: error.stdout, stderr: error.stderr.toString() };
  }
}

// Each case runs in a folder of its own for each program; "out.bmp" names
// the file both write.
const cases = [
  { name: 'the default picture of a seed', args: ['--seed', '7', '-o', 'out.bmp'] },
  { name: 'another size, forms with "="', args: ['--seed=3', '--size=1280x800', '--output=out.bmp'] },
  { name: 'short forms, attached', args: ['-s42', '-oout.bmp', '--size', '333X217'] },
  { name: 'value texts among the options', args: ['2', '3', '-o', 'out.bmp', '3', '2', '1.25', '--seed', '11'] },
  { name: 'a negative speed is a value text', args: ['-s', '5', '2', '2', '3', '3', '-1.1', '-o', 'out.bmp'] },
  { name: 'spaces and an exponent in the texts', args: ['-s', '8', ' 2', '2', '3E0', '$3', '1.1 ', '-o', 'out.bmp'] },
  { name: 'after --, a text like an option', args: ['-s', '1', '-o', 'out.bmp', '--', '2', '2', '3', '3', '-.9'] },
  { name: 'the largest seed', args: ['--seed', '18446744073709551615', '-o', 'out.bmp'] },
  { name: 'the first seed refused', args: ['--seed', '18446744073709551616', '-o', 'out.bmp'] },
  { name: 'a seed with a sign', args: ['--seed', '+7', '-o', 'out.bmp'] },
  { name: 'leading zeros in the seed and the size', args: ['--seed', '007', '--size', '0320x0200', '-o', 'out.bmp'] },
  { name: 'a seed after "="', args: ['--seed=', '-o', 'out.bmp'] },
  { name: 'an option\'s value that looks like one', args: ['--seed', '--size', '5x5', '-o', 'out.bmp'] },
  { name: 'the widest side', args: ['--seed', '2', '--size', '16384x1', '-o', 'out.bmp'] },
  { name: 'the first side refused', args: ['--seed', '2', '--size', '16385x1', '-o', 'out.bmp'] },
  { name: 'a side of 0', args: ['--size', '0x400', '-o', 'out.bmp'] },
  { name: 'a size without x', args: ['--size', '640', '-o', 'out.bmp'] },
  { name: 'an unknown long option', args: ['--bogus', '-o', 'out.bmp'] },
  { name: 'an unknown short option', args: ['-q', '-o', 'out.bmp'] },
  { name: 'a missing value', args: ['-o', 'out.bmp', '--seed'] },
  { name: 'a missing file name', args: ['-o'] },
  { name: 'too few value texts', args: ['2', '2', '3', '-o', 'out.bmp'] },
  { name: 'a text that is no number', args: ['abc', '2', '3', '3', '1.1', '-o', 'out.bmp'] },
  { name: 'a real where a whole number goes', args: ['2', '2.5', '3', '3', '1.1', '-o', 'out.bmp'] },
  { name: 'widths that add up to 0', args: ['0', '2', '0', '3', '1.1', '-o', 'out.bmp'] },
  { name: 'a negative random range', args: ['2', '-1', '3', '3', '1.1', '-o', 'out.bmp'] },
  { name: 'a speed of 1', args: ['2', '2', '3', '3', '1', '-o', 'out.bmp'] },
  { name: 'a drawing too slow', args: ['2', '2', '3', '3', '1.0001', '-o', 'out.bmp'] },
  { name: 'the largest time limit', args: ['--seed', '1', '--time-limit', '86400', '-o', 'out.bmp'] },
  { name: 'the first time limit refused', args: ['--time-limit', '86401', '-o', 'out.bmp'] },
  { name: 'a time limit of 0', args: ['--time-limit=0', '-o', 'out.bmp'] },
  {
    name: 'a picture beyond its time limit',
    args: ['--seed', '1', '--size', '4096x4096', '--time-limit', '1', '-o', 'out.bmp'],
  },
  { name: 'a folder that does not exist', args: ['--seed', '1', '-o', 'no/such/out.bmp'] },
  // What a terminal would obey is shown escaped.
  { name: 'a text holding OSC 52', args: ['\x1b]52;c;aGk=\x07', '2', '3', '3', '1.1', '-o', 'out.bmp'] },
  { name: 'a seed holding ESC', args: ['--seed', '\x1b[2J', '-o', 'out.bmp'] },
  { name: 'a folder holding a newline', args: ['--seed', '1', '-o', 'no\nsuch\x1b[2J\\/out.bmp'] },
  { name: 'focus lines of a seed', args: ['--type', 'focus', '--seed', '7', '-o', 'out.bmp'] },
  { name: 'focus lines at another size', args: ['--type=focus', '-s3', '--size', '1240x1754', '-o', 'out.bmp', '90', '6', '30', '100', '0'] },
  { name: 'focus lines refusing a value', args: ['--type', 'focus', '-o', 'out.bmp', '180', '4', '100.5', '40', '80'] },
  { name: 'too few value texts for focus lines', args: ['--type', 'focus', '-o', 'out.bmp', '180', '4', '50', '40'] },
  { name: 'an unknown type', args: ['--type', 'warps', '-o', 'out.bmp'] },
];

for (const { name, args } of cases) {
  test(`twin: ${name}`, () => {
    const a = tempDir('native');
    const b = tempDir('twin');
    try {
      const expected = runNative(args, a);
      const actual = runTwin(args, b);
      assert.equal(actual.stderr, expected.stderr);
      assert.equal(actual.status, expected.status);
      const file = (dir) => path.join(dir, 'out.bmp');
      assert.equal(fs.existsSync(file(b)), fs.existsSync(file(a)));
      if (fs.existsSync(file(a))) assert.ok(fs.readFileSync(file(b)).equals(fs.readFileSync(file(a))), 'the BMP differs');
    } finally {
      fs.rmSync(a, { recursive: true, force: true });
      fs.rmSync(b, { recursive: true, force: true });
    }
  });
}

// Number texts in the locales of the renderer's users: "." everywhere, the
// locale's own separator too, never two; the twin answers as the renderer.
test('twin: number texts in every locale as the renderer reads them', () => {
  const texts = ['1.05', '1,05', '-1.5', '-1,5', '1,05E0', '1.0,5', '1,000.5', '1..5', '1,,5', 'a,5'];
  for (const locale of ['C', 'en_US.UTF-8', 'de_DE.UTF-8', 'fr_FR.UTF-8', 'ja_JP.UTF-8']) {
    const env = { ...process.env, LANG: '', LC_NUMERIC: '', LC_ALL: locale };
    for (const text of texts) {
      const args = ['--seed', '2', '--size', '64x40', '-o', 'out.bmp', '--', '2', '2', '3', '3', text];
      const a = tempDir('native');
      const b = tempDir('twin');
      try {
        const expected = runNative(args, a, env);
        const actual = runTwin(args, b, env);
        assert.equal(actual.stderr, expected.stderr, `${locale} ${text}`);
        assert.equal(actual.status, expected.status, `${locale} ${text}`);
        if (expected.status === 0)
          assert.ok(fs.readFileSync(path.join(b, 'out.bmp')).equals(fs.readFileSync(path.join(a, 'out.bmp'))));
      } finally {
        fs.rmSync(a, { recursive: true, force: true });
        fs.rmSync(b, { recursive: true, force: true });
      }
    }
  }
});

test('twin: a PNG holds the native PNG\'s palette and the BMP\'s pixels', () => {
  const dir = tempDir('png');
  try {
    const args = ['--seed', '7', '--size', '800x500'];
    assert.equal(runNative([...args, '-o', 'native.png'], dir).status, 0);
    assert.equal(runNative([...args, '-o', 'native.bmp'], dir).status, 0);
    assert.equal(runTwin([...args, '-o', 'twin.PNG'], dir).status, 0);
    const native = decodePng(fs.readFileSync(path.join(dir, 'native.png')));
    const twin = decodePng(fs.readFileSync(path.join(dir, 'twin.PNG')));
    assert.deepEqual(twin.types, ['IHDR', 'PLTE', 'IDAT', 'IEND']);
    assert.deepEqual([twin.width, twin.height], [800, 500]);
    assert.deepEqual(twin.palette, native.palette);
    assert.ok(Buffer.from(twin.indices).equals(Buffer.from(native.indices)), 'the indices differ');
    const bmp = bmpPixels(fs.readFileSync(path.join(dir, 'native.bmp')));
    assert.ok(bmp.pixels.every((rgb, i) => rgb === twin.palette[twin.indices[i]]), 'the pixels differ');
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('twin: -o - writes the BMP to standard output', () => {
  const dir = tempDir('stdout');
  try {
    const native = runNative(['--seed', '4', '-o', '-'], dir);
    const twin = runTwin(['--seed', '4', '-o', '-'], dir);
    assert.equal(twin.status, 0);
    assert.ok(twin.stdout.equals(native.stdout));
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('twin: without --seed every picture has a seed of its own', () => {
  const dir = tempDir('random');
  try {
    assert.equal(runTwin(['-o', 'a.bmp'], dir).status, 0);
    assert.equal(runTwin(['-o', 'b.bmp'], dir).status, 0);
    assert.ok(!fs.readFileSync(path.join(dir, 'a.bmp')).equals(fs.readFileSync(path.join(dir, 'b.bmp'))));
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

// -o naming a terminal (here standard output on a pseudo-terminal that
// script opens) is refused as the native renderer refuses it.
test('twin: -o naming a terminal is refused', () => {
  const dir = tempDir('tty');
  try {
    for (const command of [[native], [process.execPath, twin]]) {
      const line = [...command, '--seed', '1', '--size', '4x4', '-o', '/dev/stdout']
        .map((arg) => `'${arg}'`)
        .join(' ');
      let status = 0;
      let shown = '';
      try {
        shown = execFileSync('script', ['-qec', line, '/dev/null'], { cwd: dir, stdio: ['ignore', 'pipe', 'pipe'] }).toString();
      } catch (error) {
        status = error.status;
        shown = error.stdout.toString();
      }
      assert.equal(status, 2, command.join(' '));
      assert.match(shown, /the picture is not written to a terminal; redirect standard output or give -f/);
      assert.doesNotMatch(shown, /BM/);
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
