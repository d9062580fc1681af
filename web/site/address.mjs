// The picture's address: its value texts, seed and size in the page's
// fragment, "#v=2,2,3,3,1.1&seed=7&size=640x400". Shared by the page and
// its tests.

// The sizes the page offers, the picture window's first.
export const SIZES = ['640x400', '1280x800', '1920x1080', '2560x1440', '3840x2160'];

// The largest seed, as soramika-render --seed takes it.
export const MAX_SEED = (1n << 64n) - 1n;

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

// "WxH" of the offered sizes as {width, height}, or null.
export function parseSize(text) {
  if (!SIZES.includes(text)) return null;
  const [width, height] = text.split('x').map(Number);
  return { width, height };
}

// The fragment of values (texts), seed (decimal text) and size ("WxH").
export function formatAddress({ values, seed, size }) {
  return `#v=${values.map(encodeURIComponent).join(',')}&seed=${seed}&size=${size}`;
}

// What a fragment names: {values, seed, size}, each undefined where it says
// nothing of it. The texts are as they were typed, a "," in one escaped.
export function parseAddress(hash) {
  const out = { values: undefined, seed: undefined, size: undefined };
  for (const part of hash.replace(/^#/, '').split('&')) {
    const at = part.indexOf('=');
    if (at < 0) continue;
    const key = part.slice(0, at);
    const value = part.slice(at + 1);
    try {
      if (key === 'v') out.values = value.split(',').map(decodeURIComponent);
      else if (key === 'seed') out.seed = decodeURIComponent(value);
      else if (key === 'size') out.size = decodeURIComponent(value);
    } catch {
      // A broken escape names nothing.
    }
  }
  return out;
}
