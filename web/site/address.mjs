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

// One coordinate of --centre: pixels below the largest side, or a
// percentage, 0% to 100% with up to 6 decimals; {number, per} (per 0 for
// pixels), or null.
function coordinate(text) {
  if (!text.endsWith('%')) {
    if (!/^[0-9]+$/.test(text)) return null;
    const pixels = Number(text);
    return pixels <= MAX_SIDE - 1 ? { number: pixels, per: 0 } : null;
  }
  const found = /^([0-9]+)(?:[.]([0-9]{1,6}))?%$/.exec(text);
  if (!found || Number(found[1]) > 100) return null;
  const decimals = found[2] ?? '';
  const c = { number: Number(found[1] + decimals), per: 100 * 10 ** decimals.length };
  return c.number <= c.per ? c : null;
}

// "X,Y" as soramika-render --centre reads it: {x, y} coordinates, or null.
export function parseCentre(text) {
  const comma = text.indexOf(',');
  if (comma < 0) return null;
  const x = coordinate(text.slice(0, comma));
  const y = coordinate(text.slice(comma + 1));
  return x && y ? { x, y } : null;
}

// The pixel a coordinate names on a side of side pixels.
const on = (c, side) => (c.per === 0 ? c.number : Math.min(Number((BigInt(c.number) * BigInt(side)) / BigInt(c.per)), side - 1));

// The centre's pixel in a width x height picture, {x, y}, or null where a
// coordinate in pixels lies beyond the picture.
export function centreIn(centre, width, height) {
  if ((centre.x.per === 0 && centre.x.number >= width) || (centre.y.per === 0 && centre.y.number >= height)) return null;
  return { x: on(centre.x, width), y: on(centre.y, height) };
}

// The fragment of values (texts), the type's name where it is not the
// first's, the seed (decimal text), the size ("WxH"), and the centre
// ("X,Y"), the palette and the background where they are given, as typed.
export function formatAddress({ values, type, seed, size, centre, palette, background }) {
  const option = (name, text) => (text ? `${name}=${encodeURIComponent(text).replace(/%2C/g, ',')}` : null);
  const options = [
    type === undefined ? null : `type=${encodeURIComponent(type)}`,
    `seed=${seed}`,
    `size=${size}`,
    option('centre', centre),
    option('palette', palette),
    option('background', background),
  ];
  return `#v=${values.map(encodeURIComponent).join(',')}&${options.filter(Boolean).join('&')}`;
}

// What a fragment names: {values, type, seed, size, centre, palette,
// background}, each undefined where it
// says nothing of it. The texts are as they were typed, a "," in one escaped.
export function parseAddress(hash) {
  const out = { values: undefined, type: undefined, seed: undefined, size: undefined, centre: undefined, palette: undefined, background: undefined };
  for (const part of hash.replace(/^#/, '').split('&')) {
    const at = part.indexOf('=');
    if (at < 0) continue;
    const key = part.slice(0, at);
    const value = part.slice(at + 1);
    try {
      if (key === 'v') out.values = value.split(',').map(decodeURIComponent);
      else if (['type', 'seed', 'size', 'centre', 'palette', 'background'].includes(key)) out[key] = decodeURIComponent(value);
    } catch {
      // A broken escape names nothing.
    }
  }
  return out;
}
