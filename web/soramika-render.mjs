#!/usr/bin/env node
// soramika-render's twin on the web edition's core: the same value texts and
// the options --seed/-s, --size, --type, --time-limit and -o/--output (BMP,
// or PNG by the extension), the same BMP bytes, the same messages and exit
// statuses; any other option is a usage error. node soramika-render.mjs
// [--seed N] [--size WxH] [--type NAME] [--time-limit SECONDS] [-o FILE]
// [TEXT]...
import fs from 'node:fs';
import tty from 'node:tty';
import { fileURLToPath } from 'node:url';
import SoramikaCore from './site/soramika-core.mjs';
import { parseSeed, randomSeed } from './site/address.mjs';
import { encodePng } from './site/png.mjs';
import { openSave, roomProblem } from './file-writer.mjs';

// The status of a process ended by SIGPIPE, as a shell reports it.
const READER_LEFT_STATUS = 128 + 13;
const USAGE = 'Usage: soramika-render [OPTION]... [-o FILE] [TEXT]...\n';
// Either side of --size, and the most pixels of a picture.
const MAX_SIDE = 16384;
const MAX_PIXELS = 2 ** 28;

const OPTIONS = [
  { name: 'output', letter: 'o', needs: 'a file name' },
  { name: 'seed', letter: 's', needs: 'a number' },
  { name: 'size', letter: '', needs: 'WIDTHxHEIGHT' },
  { name: 'type', letter: '', needs: 'a name' },
  { name: 'time-limit', letter: '', needs: 'a number of seconds' },
];
// --time-limit, in seconds.
const TIME_LIMIT = { min: 1, max: 86400 };

// The decimal separator of the locale the environment names (LC_ALL, then
// LC_NUMERIC, then LANG, as the C library looks), by the locale's own
// conventions; "." for C and POSIX.
function localeSeparator(env = process.env) {
  const name = env.LC_ALL || env.LC_NUMERIC || env.LANG || 'C';
  const tag = name.split(/[.@]/)[0].replace('_', '-');
  if (tag === 'C' || tag === 'POSIX') return '.';
  try {
    const parts = new Intl.NumberFormat(tag).formatToParts(1.5);
    return parts.find((part) => part.type === 'decimal')?.value ?? '.';
  } catch {
    return '.';
  }
}

// A value text as the core reads it: "." is a separator in every locale
// and the locale's own as well; a number written with the latter is handed
// on with a ".", any other text as it was typed, so that a message shows it.
export function pointText(text, separator = localeSeparator()) {
  if (separator === '.' || text.includes('.') || text.split(separator).length !== 2) return text;
  const point = text.replace(separator, '.');
  return /^ *[+-]?[0-9]*\.[0-9]*([eE][+-]?[0-9]*)? *$/.test(point) ? point : text;
}

// A value text that begins like an option: "-1.1", "-.5", "-,5".
const isNegativeNumber = (arg) => /^-[0-9.,]/.test(arg);

// Reads args as the renderer does for these options; the first problem, or ''.
function parse(args, o) {
  let problem = '';
  const report = (what) => (problem ||= what);
  const take = (option, value) => {
    if (option.name === 'output') o.output = value;
    else if (option.name === 'type') o.type = value;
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
  if (!problem && /\.(gif|svg|webp)$/i.test(o.output))
    problem = `this twin writes BMP or PNG, not '${o.output}'`;
  return problem;
}

// The seconds the renderer counts for encoding and writing a picture at
// width x height after its drawing's work (runs along the rows from its
// spans), as BMP or PNG of paletteSize colours, and the file's bytes at
// most: {seconds, bytes}. A picture may take at most --time-limit seconds,
// or twice the default values' still picture at the same size and format,
// and at least 2 seconds.
const WRITE_SECONDS_PER_BYTE = 20e-9;
function outputCost(seconds, spans, png, width, height, paletteSize) {
  const pixels = width * height;
  if (!png) {
    const bytes = 54 + Math.ceil((3 * width) / 4) * 4 * height;
    return { seconds: seconds + bytes * 6e-9 + bytes * WRITE_SECONDS_PER_BYTE, bytes };
  }
  const runs = Math.min(pixels, height + 2 * spans);
  const stored = (pixels + height) * (1 + 5 / 16384) + 6;
  const data = Math.min(stored, 0.016 * pixels + 0.65 * runs);
  const bytes = 8 + 25 + 12 + 12 + 3 * paletteSize + data * (1 + 12 / 8192) + 12;
  return { seconds: seconds + pixels * (8e-9 + 20e-9) + runs * 110e-9 + bytes * WRITE_SECONDS_PER_BYTE, bytes };
}

// The index of the drawing type o names among kinds, or the problem with it.
// A name matches in any case of its ASCII letters, as the renderer's do.
function chooseKind(kinds, o) {
  const fold = (name) => name.replace(/[A-Z]/g, (c) => c.toLowerCase());
  const index = o.type === undefined ? 0 : kinds.findIndex((k) => fold(k.name) === fold(o.type));
  if (index < 0) return { problem: `--type takes ${kinds.map((k) => k.name).join(', ')}, not '${o.type}'` };
  const rows = kinds[index].labels.length;
  if (o.texts.length !== 0 && o.texts.length !== rows)
    return { problem: `give all ${rows} value texts or none, not ${o.texts.length}` };
  return { index };
}

// Seconds as the renderer's messages write them: whole from 100 on, else to
// three significant digits.
const shown = (value) =>
  String(value >= 100 ? Math.round(value) : Number(value.toPrecision(3)));

// The problem with drawing texts into the picture o names, or '': too slow,
// or more bytes than the disk has free where the file goes.
function checkBudget(core, index, kind, texts, o, png, toStdout) {
  const work = core.estimate(index, texts, o.width, o.height);
  if (!work.ok) return work.message;
  const size = [png, o.width, o.height, kind.palette.length];
  const cost = outputCost(work.seconds, work.spans, ...size);
  if (o.timeLimit === undefined) {
    const most = Math.max(2, 2 * outputCost(work.defaultSeconds, work.defaultSpans, ...size).seconds);
    if (!(cost.seconds <= most)) return work.tooSlow;
  } else if (!(cost.seconds <= o.timeLimit)) {
    return `this picture would take about ${shown(cost.seconds)} s by its estimate, beyond the ${shown(o.timeLimit)} s it may take: give a smaller --size or a larger --time-limit.`;
  }
  return toStdout ? '' : roomProblem(o.output, cost.bytes);
}

// Whether name leads to a terminal (/dev/tty, /dev/pts/N, /dev/stdout on
// one); only a character device is opened to ask, as the save would open it.
function namesTerminal(name) {
  try {
    if (!fs.statSync(name).isCharacterDevice()) return false;
  } catch {
    return false;
  }
  let fd;
  try {
    const { O_WRONLY, O_NOCTTY, O_NONBLOCK } = fs.constants;
    fd = fs.openSync(name, O_WRONLY | O_NOCTTY | O_NONBLOCK);
  } catch {
    return false;
  }
  try {
    return tty.isatty(fd);
  } finally {
    fs.closeSync(fd);
  }
}

// Runs the command line; returns the exit status.
export async function run(args, { stderr = process.stderr } = {}) {
  const here = fileURLToPath(new URL('./site/', import.meta.url));
  const core = await SoramikaCore({ wasmBinary: fs.readFileSync(`${here}soramika-core.wasm`) });
  // A line of the renderer's: what it quotes from outside escaped as the core does.
  const say = (text) => stderr.write(`soramika-render: ${core.printable(text)}\n`);
  const o = {
    output: 'warp.bmp',
    seed: undefined,
    type: undefined,
    width: 640,
    height: 400,
    timeLimit: undefined,
    texts: [],
  };
  const usage = (problem) => {
    say(problem);
    stderr.write(`${USAGE}Try 'soramika-render --help'.\n`);
    return 2;
  };
  const problem = parse(args, o);
  if (problem) return usage(problem);
  const toStdout = o.output === '-';
  // Standard output is asked of the descriptor itself: a pipe taken up as
  // process.stdout would be made non-blocking for every process sharing it.
  if (toStdout ? tty.isatty(1) : namesTerminal(o.output)) {
    say('the picture is not written to a terminal; redirect standard output or give -f');
    return 2;
  }
  const kinds = core.kinds();
  const chosen = chooseKind(kinds, o);
  if (chosen.problem) return usage(chosen.problem);
  const kind = kinds[chosen.index];
  const texts = o.texts.length ? o.texts.map((text) => pointText(text)) : kind.defaults;
  const png = !toStdout && /\.png$/i.test(o.output);
  const refused = checkBudget(core, chosen.index, kind, texts, o, png, toStdout);
  const fail = (message) => {
    say(message);
    return 1;
  };
  if (refused) return fail(refused);
  // Opened before the drawing, as the renderer does: a name that cannot be
  // saved to is refused before any work.
  let save;
  try {
    save = await openSave(o.output, toStdout ? 1 : -1);
  } catch (error) {
    return fail(error.message);
  }
  try {
    const drawn = core.draw(chosen.index, texts, o.seed ?? randomSeed(), o.width, o.height, undefined);
    if (!drawn.ok) return fail(drawn.message);
    save.write(png ? await encodePng(drawn.indices, kind.palette, o.width, o.height) : core.bmp());
    await save.commit();
  } catch (error) {
    // A reader that leaves ends the program quietly, as the renderer ends by
    // SIGPIPE (which Node ignores): no message, the shell's status of it.
    if (error.code === 'EPIPE') return READER_LEFT_STATUS;
    return fail(error.message);
  } finally {
    save.drop();
  }
  return 0;
}

if (process.argv[1] && fs.realpathSync(process.argv[1]) === fileURLToPath(import.meta.url))
  process.exitCode = await run(process.argv.slice(2));
