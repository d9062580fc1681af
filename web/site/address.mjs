// The picture's address: everything the page draws in its fragment, under
// the renderer's long option names and in the texts its command line takes,
// "#v=2,2,3,3,1.1&seed=7&size=640x400" (the value texts first, then the
// options; --type only for a type other than the first). Shared by the page,
// its twin and its tests.

// The sizes the page offers: the picture window's first, then common
// screens, landscape and portrait.
export const SIZES = [
  '640x400',
  '1280x800',
  '1366x768',
  '1920x1080',
  '2560x1440',
  '3840x2160',
  '1080x1920',
  '1170x2532',
  '1440x3200',
  '768x1024',
];

// The largest seed, as soramika-render --seed takes it.
export const MAX_SEED = (1n << 64n) - 1n;

// --size's bounds: either side, and the most pixels of a picture.
export const MAX_SIDE = 16384;
export const MAX_PIXELS = 2 ** 28;

// A seed text in decimal digits, 0 to 2^64 - 1, as soramika-render reads
// it; its value as a decimal text without leading zeros, or null.
export function parseSeed(text) {
  if (!/^[0-9]+$/.test(text)) return null;
  const seed = BigInt(text);
  return seed <= MAX_SEED ? seed.toString() : null;
}

// A seed of its own for a drawing with none given.
export function randomSeed() {
  const words = crypto.getRandomValues(new Uint32Array(2));
  return ((BigInt(words[0]) << 32n) | BigInt(words[1])).toString();
}

// A side in decimal digits, 1 to MAX_SIDE, or null.
function side(text) {
  if (!/^[0-9]+$/.test(text)) return null;
  const value = Number(text);
  return value >= 1 && value <= MAX_SIDE ? value : null;
}

// "WxH" (or "WXH") as soramika-render --size reads it: {width, height}, or
// null.
export function parseSize(text) {
  const x = text.search(/[xX]/);
  if (x < 0) return null;
  const width = side(text.slice(0, x));
  const height = side(text.slice(x + 1));
  if (width === null || height === null || width * height > MAX_PIXELS) return null;
  return { width, height };
}

// The fragment of values (texts), the type's name where it is not the
// first's, the seed (decimal text) and the size ("WxH").
export function formatAddress({ values, type, seed, size }) {
  const options = [type === undefined ? null : `type=${encodeURIComponent(type)}`, `seed=${seed}`, `size=${size}`];
  return `#v=${values.map(encodeURIComponent).join(',')}&${options.filter(Boolean).join('&')}`;
}

// What a fragment names: {values, type, seed, size}, each undefined where it
// says nothing of it. The texts are as they were typed, a "," in one escaped.
export function parseAddress(hash) {
  const out = { values: undefined, type: undefined, seed: undefined, size: undefined };
  for (const part of hash.replace(/^#/, '').split('&')) {
    const at = part.indexOf('=');
    if (at < 0) continue;
    const key = part.slice(0, at);
    const value = part.slice(at + 1);
    try {
      if (key === 'v') out.values = value.split(',').map(decodeURIComponent);
      else if (['type', 'seed', 'size'].includes(key)) out[key] = decodeURIComponent(value);
    } catch {
      // A broken escape names nothing.
    }
  }
  return out;
}
