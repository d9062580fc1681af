// A PNG of 8-bit palette indices read back with node's zlib: its size, its
// palette as 0xRRGGBB, each palette entry's alpha (tRNS; 255 past its end)
// and its indices, row by row from the top. Only what
// the renderer and the page write (colour type 3, depth 8, no interlace,
// filters none, sub, up, average, paeth) is read.
import zlib from 'node:zlib';
import { crc32 } from '../site/png.mjs';

export function decodePng(bytes) {
  const signature = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
  if (!signature.every((b, i) => bytes[i] === b)) throw new Error('no PNG signature');
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  let width = 0;
  let height = 0;
  let palette = [];
  let alpha = [];
  const data = [];
  const types = [];
  for (let at = 8; at < bytes.length; ) {
    const length = view.getUint32(at);
    const type = String.fromCharCode(...bytes.subarray(at + 4, at + 8));
    const body = bytes.subarray(at + 8, at + 8 + length);
    types.push(type);
    const crc = view.getUint32(at + 8 + length);
    if (crc32(bytes.subarray(at + 4, at + 8 + length)) !== crc) throw new Error(`${type}: wrong CRC`);
    if (type === 'IHDR') {
      width = view.getUint32(at + 8);
      height = view.getUint32(at + 12);
      const [depth, colour, , , interlace] = body.subarray(8, 13);
      if (depth !== 8 || colour !== 3 || interlace !== 0) throw new Error('not an 8-bit palette PNG');
    } else if (type === 'PLTE') {
      palette = [];
      for (let i = 0; i < length; i += 3) palette.push((body[i] << 16) | (body[i + 1] << 8) | body[i + 2]);
    } else if (type === 'tRNS') {
      alpha = [...body];
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const rows = zlib.inflateSync(Buffer.concat(data));
  const indices = new Uint8Array(width * height);
  for (let y = 0; y < height; y++) {
    const filter = rows[y * (width + 1)];
    const line = rows.subarray(y * (width + 1) + 1, (y + 1) * (width + 1));
    for (let x = 0; x < width; x++) {
      const a = x > 0 ? indices[y * width + x - 1] : 0;
      const b = y > 0 ? indices[(y - 1) * width + x] : 0;
      const c = x > 0 && y > 0 ? indices[(y - 1) * width + x - 1] : 0;
      const p = a + b - c;
      const paeth =
        Math.abs(p - a) <= Math.abs(p - b) && Math.abs(p - a) <= Math.abs(p - c)
          ? a
          : Math.abs(p - b) <= Math.abs(p - c)
            ? b
            : c;
      const predicted = [0, a, b, (a + b) >> 1, paeth][filter];
      if (predicted === undefined) throw new Error(`filter ${filter}`);
      indices[y * width + x] = (line[x] + predicted) & 0xff;
    }
  }
  alpha = palette.map((_, i) => alpha[i] ?? 255);
  return { width, height, palette, alpha, indices, types };
}
