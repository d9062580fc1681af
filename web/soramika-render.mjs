#!/usr/bin/env node
// soramika-render's twin on the web edition's core: the same value texts and
// the options --seed/-s, --size, --time-limit and -o/--output (BMP, or PNG
// by the extension), the same BMP bytes, the same messages and exit
// statuses; any other option is a usage error. node soramika-render.mjs
// [--seed N] [--size WxH] [--time-limit SECONDS] [-o FILE] [TEXT0 .. TEXT4]
import fs from 'node:fs';
import { fileURLToPath } from 'node:url';
import SoramikaCore from './site/soramika-core.mjs';
import { parseSeed, randomSeed } from './site/address.mjs';
import { encodePng } from './site/png.mjs';

const USAGE = 'Usage: soramika-render [OPTION]... [-o FILE] [TEXT0 TEXT1 TEXT2 TEXT3 TEXT4]\n';
// Either side of --size, and the most pixels of a picture.
const MAX_SIDE = 16384;
const MAX_PIXELS = 2 ** 28;

const OPTIONS = [
  { name: 'output', letter: 'o', needs: 'a file name' },
  { name: 'seed', letter: 's', needs: 'a number' },
  { name: 'size', letter: '', needs: 'WIDTHxHEIGHT' },
  { name: 'time-limit', letter: '', needs: 'a number of seconds' },
];
// --time-limit, in seconds.
const TIME_LIMIT = { min: 1, max: 86400 };

// A value text that begins like an option: "-1.1", "-.5", "-,5".
const isNegativeNumber = (arg) => /^-[0-9.,]/.test(arg);

// Reads args as the renderer does for these options; the first problem, or ''.
function parse(args, o) {
  let problem = '';
  const report = (what) => (problem ||= what);
  const take = (option, value) => {
    if (option.name === 'output') o.output = value;
    else if (option.name === 'seed') {
      o.seed = parseSeed(value);
      if (o.seed === null) report(`--seed takes an unsigned 64-bit decimal number, not '${value}'`);
    } else if (option.name === 'time-limit') {
      const n = /^[0-9]+$/.test(value) ? Number(value) : NaN;
      if (!(n >= TIME_LIMIT.min && n <= TIME_LIMIT.max))
        report(
          `--time-limit takes a whole number from ${TIME_LIMIT.min} to ${TIME_LIMIT.max}, not '${value}'`,
        );
      else o.timeLimit = n;
    } else {
      const m = /^([0-9]+)[xX]([0-9]+)$/.exec(value);
      const w = m ? Number(m[1]) : 0;
      const h = m ? Number(m[2]) : 0;
      if (!m || w < 1 || h < 1 || w > MAX_SIDE || h > MAX_SIDE || w * h > MAX_PIXELS)
        report(
          `--size takes WIDTHxHEIGHT, each 1 to ${MAX_SIDE} and ${MAX_PIXELS} pixels at most, not '${value}'`,
        );
      else [o.width, o.height] = [w, h];
    }
  };
  for (let i = 0; i < args.length; i++) {
    const arg = args[i];
    if (arg === '--') {
      o.texts.push(...args.slice(i + 1));
      break;
    }
    if (arg.startsWith('--')) {
      const eq = arg.indexOf('=');
      const name = arg.slice(2, eq < 0 ? undefined : eq);
      const option = OPTIONS.find((entry) => entry.name === name);
      if (!option) report(`unknown option --${name}`);
      else if (eq >= 0) take(option, arg.slice(eq + 1));
      else if (i + 1 < args.length) take(option, args[++i]);
      else report(`--${option.name} needs ${option.needs}`);
    } else if (arg.length > 1 && arg[0] === '-' && !isNegativeNumber(arg)) {
      const option = OPTIONS.find((entry) => entry.letter && entry.letter === arg[1]);
      if (!option) report(`unknown option -${arg[1]}`);
      else if (arg.length > 2) take(option, arg.slice(2));
      else if (i + 1 < args.length) take(option, args[++i]);
      else report(`-${option.letter} needs ${option.needs}`);
    } else {
      o.texts.push(arg);
    }
  }
  if (!problem && o.texts.length !== 0 && o.texts.length !== 5)
    problem = `give all 5 value texts or none, not ${o.texts.length}`;
  if (!problem && /\.(gif|svg|webp)$/i.test(o.output))
    problem = `this twin writes BMP or PNG, not '${o.output}'`;
  return problem;
}

// The seconds the renderer counts for encoding and writing a picture at
// width x height after its drawing's work (runs along the rows from its
// spans), as BMP or PNG of paletteSize colours; a picture may take at most
// --time-limit seconds, or twice the default values' still picture at the
// same size and format, and at least 2 seconds.
const WRITE_SECONDS_PER_BYTE = 20e-9;
function outputSeconds(seconds, spans, png, width, height, paletteSize) {
  const pixels = width * height;
  if (!png) {
    const bytes = 54 + Math.ceil((3 * width) / 4) * 4 * height;
    return seconds + bytes * 6e-9 + bytes * WRITE_SECONDS_PER_BYTE;
  }
  const runs = Math.min(pixels, height + 2 * spans);
  const stored = (pixels + height) * (1 + 5 / 16384) + 6;
  const data = Math.min(stored, 0.016 * pixels + 0.65 * runs);
  const bytes = 8 + 25 + 12 + 12 + 3 * paletteSize + data * (1 + 12 / 8192) + 12;
  return seconds + pixels * (8e-9 + 20e-9) + runs * 110e-9 + bytes * WRITE_SECONDS_PER_BYTE;
}

// Seconds as the renderer's messages write them: whole from 100 on, else to
// three significant digits.
const shown = (value) =>
  String(value >= 100 ? Math.round(value) : Number(value.toPrecision(3)));

// The problem with drawing texts into the picture o names, or ''.
function checkBudget(core, kind, texts, o, png) {
  const work = core.estimate(0, texts, o.width, o.height);
  if (!work.ok) return work.message;
  const size = [png, o.width, o.height, kind.palette.length];
  const seconds = outputSeconds(work.seconds, work.spans, ...size);
  if (o.timeLimit === undefined)
    return seconds <= Math.max(2, 2 * outputSeconds(work.defaultSeconds, work.defaultSpans, ...size))
      ? ''
      : work.tooSlow;
  return seconds <= o.timeLimit
    ? ''
    : `this picture would take about ${shown(seconds)} s by its estimate, beyond the ${shown(o.timeLimit)} s it may take: give a smaller --size or a larger --time-limit.`;
}

// The C library's words for the reasons a file cannot be created.
const REASONS = {
  EACCES: 'Permission denied',
  EEXIST: 'File exists',
  EISDIR: 'Is a directory',
  ELOOP: 'Too many levels of symbolic links',
  ENAMETOOLONG: 'File name too long',
  ENOENT: 'No such file or directory',
  ENOSPC: 'No space left on device',
  ENOTDIR: 'Not a directory',
  EPERM: 'Operation not permitted',
  EROFS: 'Read-only file system',
};

// All of bytes to descriptor fd, also a pipe that takes them a part at a time.
function writeAll(fd, bytes) {
  for (let at = 0; at < bytes.length; ) {
    try {
      at += fs.writeSync(fd, bytes, at);
    } catch (error) {
      if (error.code !== 'EAGAIN') throw error;
    }
  }
}

// Runs the command line; returns the exit status.
export async function run(args, { stdout = process.stdout, stderr = process.stderr } = {}) {
  const o = {
    output: 'warp.bmp',
    seed: undefined,
    width: 640,
    height: 400,
    timeLimit: undefined,
    texts: [],
  };
  const problem = parse(args, o);
  if (problem) {
    stderr.write(`soramika-render: ${problem}\n${USAGE}Try 'soramika-render --help'.\n`);
    return 2;
  }
  const toStdout = o.output === '-';
  if (toStdout && stdout.isTTY) {
    stderr.write(
      'soramika-render: the picture is not written to a terminal; redirect standard output or give -f\n',
    );
    return 2;
  }
  const here = fileURLToPath(new URL('./site/', import.meta.url));
  const core = await SoramikaCore({ wasmBinary: fs.readFileSync(`${here}soramika-core.wasm`) });
  const [kind] = core.kinds();
  const texts = o.texts.length ? o.texts : kind.defaults;
  const png = !toStdout && /\.png$/i.test(o.output);
  const refused = checkBudget(core, kind, texts, o, png);
  const drawn = refused
    ? { ok: false, message: refused }
    : core.draw(0, texts, o.seed ?? randomSeed(), o.width, o.height, undefined);
  if (!drawn.ok) {
    stderr.write(`soramika-render: ${drawn.message}\n`);
    return 1;
  }
  const bytes = png ? await encodePng(drawn.indices, kind.palette, o.width, o.height) : core.bmp();
  try {
    if (toStdout) writeAll(1, bytes);
    else fs.writeFileSync(o.output, bytes);
  } catch (error) {
    const reason = REASONS[error.code] ?? error.message;
    stderr.write(`soramika-render: ファイル ${o.output} を作成できません (${reason}).\n`);
    return 1;
  }
  return 0;
}

if (process.argv[1] && fs.realpathSync(process.argv[1]) === fileURLToPath(import.meta.url))
  process.exitCode = await run(process.argv.slice(2));
