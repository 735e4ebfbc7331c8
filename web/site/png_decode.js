// Pictures given to zrktool, decoded for its PNG edge (see zrkmake.js, which loads this
// module with the codec when a PNG first comes in).
import { decode as decodePng } from './vendor/fast-png/index.js';
import { Unzlib, unzlibSync } from './vendor/fflate/browser.js';

// The decoded picture in the form the tool reads: palette pictures as one index per pixel
// and their palette, any other as 8-bit RGBA with the transparent colour at alpha 0, 16-bit
// samples scaled to 8 bits, no gamma.

export { decodePng };

// The rows of a palette or grey picture of depth 1, 2 or 4 come packed, each padded to a
// byte: one sample per byte.
export function unpackSamples(data, width, height, depth) {
  if (depth === 8) return Uint8Array.from(data);
  const out = new Uint8Array(width * height);
  const rowBytes = Math.ceil((width * depth) / 8);
  const mask = (1 << depth) - 1;
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const bit = x * depth;
      const byte = data[y * rowBytes + (bit >> 3)];
      out[y * width + x] = (byte >> (8 - depth - (bit & 7))) & mask;
    }
  }
  return out;
}

export function toRgba(png) {
  const { width, height, depth, channels } = png;
  const count = width * height;
  const samples = depth < 8 && !png.unpacked ? unpackSamples(png.data, width, height, depth) : png.data;
  const max = 2 ** depth - 1;
  const scale = (v) => (depth === 16 ? (v * 255 + 32895) >> 16 : depth < 8 ? (v * 255) / max : v);
  const key = png.transparency;
  const rgba = new Uint8Array(count * 4);
  for (let i = 0; i < count; i++) {
    const s = i * channels;
    const colour = channels >= 3 ? [samples[s], samples[s + 1], samples[s + 2]] : [samples[s], samples[s], samples[s]];
    let alpha = 255;
    if (channels === 2 || channels === 4) {
      alpha = scale(samples[s + channels - 1]);
    } else if (key && key.length > 0) {
      const grey = channels === 1;
      if (grey ? samples[s] === key[0] : colour[0] === key[0] && colour[1] === key[1] && colour[2] === key[2]) {
        alpha = 0;
      }
    }
    rgba[4 * i] = scale(colour[0]);
    rgba[4 * i + 1] = scale(colour[1]);
    rgba[4 * i + 2] = scale(colour[2]);
    rgba[4 * i + 3] = alpha;
  }
  return rgba;
}

// The codec takes the passes of an interlaced picture apart by whole bytes, which is wrong
// for samples of 1, 2 or 4 bits: such a picture (grey or palette) is read here, its samples
// one per byte (`unpacked`), with the palette and transparency in the codec's form.
function decodeInterlacedLowDepth(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const width = view.getUint32(16);
  const height = view.getUint32(20);
  const depth = bytes[24];
  const colourType = bytes[25];
  const parts = [];
  let palette;
  let transparency;
  for (let at = 8; at + 12 <= bytes.length;) {
    const length = view.getUint32(at);
    const type = String.fromCharCode(...bytes.subarray(at + 4, at + 8));
    const data = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'PLTE') {
      palette = [];
      for (let i = 0; i + 2 < length; i += 3) palette.push([data[i], data[i + 1], data[i + 2]]);
    } else if (type === 'tRNS' && colourType === 3 && palette) {
      palette.forEach((c, i) => c.push(i < length ? data[i] : 255));
    } else if (type === 'tRNS' && colourType === 0) {
      transparency = Uint16Array.of((data[0] << 8) | data[1]);
    } else if (type === 'IDAT') {
      parts.push(data);
    } else if (type === 'IEND') {
      break;
    }
    at += 12 + length;
  }
  const compressed = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  parts.reduce((at, p) => (compressed.set(p, at), at + p.length), 0);
  const raw = unzlibSync(compressed);
  const samples = new Uint8Array(width * height);
  const passes = [[0, 0, 8, 8], [4, 0, 8, 8], [0, 4, 4, 8], [2, 0, 4, 4], [0, 2, 2, 4], [1, 0, 2, 2], [0, 1, 1, 2]];
  const mask = (1 << depth) - 1;
  let offset = 0;
  for (const [x0, y0, dx, dy] of passes) {
    const passWidth = width > x0 ? Math.ceil((width - x0) / dx) : 0;
    const passHeight = height > y0 ? Math.ceil((height - y0) / dy) : 0;
    if (passWidth === 0 || passHeight === 0) continue;
    const rowBytes = Math.ceil((passWidth * depth) / 8);
    let previous = new Uint8Array(rowBytes);
    for (let y = 0; y < passHeight; y++) {
      const filter = raw[offset];
      const line = raw.slice(offset + 1, offset + 1 + rowBytes);
      offset += 1 + rowBytes;
      // A sample of under 8 bits filters against the byte before (one byte a pixel).
      for (let i = 0; i < rowBytes; i++) {
        const left = i > 0 ? line[i - 1] : 0;
        const up = previous[i];
        const corner = i > 0 ? previous[i - 1] : 0;
        let add = 0;
        if (filter === 1) add = left;
        else if (filter === 2) add = up;
        else if (filter === 3) add = (left + up) >> 1;
        else if (filter === 4) {
          const p = left + up - corner;
          const pa = Math.abs(p - left);
          const pb = Math.abs(p - up);
          const pc = Math.abs(p - corner);
          add = pa <= pb && pa <= pc ? left : pb <= pc ? up : corner;
        } else if (filter !== 0) throw new Error('Unsupported filter: ' + filter);
        line[i] = (line[i] + add) & 0xff;
      }
      for (let x = 0; x < passWidth; x++) {
        const bit = x * depth;
        samples[(y0 + y * dy) * width + x0 + x * dx] = (line[bit >> 3] >> (8 - depth - (bit & 7))) & mask;
      }
      previous = line;
    }
  }
  return { width, height, depth, channels: 1, data: samples, unpacked: true, palette, transparency };
}

// The bytes that the image data of a PNG inflate to by its header: one filter byte and the
// packed samples per row, of each of the seven reduced images when interlaced.
function imageDataSize(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const width = view.getUint32(16);
  const height = view.getUint32(20);
  const channels = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 }[bytes[25]] ?? 1;
  const bits = bytes[24] * channels;
  const rows = (w, h) => (w === 0 || h === 0 ? 0 : h * (1 + Math.ceil((w * bits) / 8)));
  if (bytes[28] === 0) return rows(width, height);
  const passes = [[0, 0, 8, 8], [4, 0, 8, 8], [0, 4, 4, 8], [2, 0, 4, 4], [0, 2, 2, 4], [1, 0, 2, 2], [0, 1, 1, 2]];
  const extent = (size, start, step) => (size > start ? Math.ceil((size - start) / step) : 0);
  return passes.reduce((total, [x, y, dx, dy]) => total + rows(extent(width, x, dx), extent(height, y, dy)), 0);
}

// Chunks the tool has no use for and the decoder would keep whole (the texts, and the colour
// profile, which it would inflate): left out before decoding. A chunk whose length runs past
// the end is kept with the rest as it is, for the decoder to refuse.
const unusedChunks = new Set(['tEXt', 'zTXt', 'iTXt', 'iCCP']);

function withoutUnusedChunks(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const kept = [bytes.subarray(0, Math.min(8, bytes.length))];
  let at = 8;
  while (at + 8 <= bytes.length) {
    const length = view.getUint32(at);
    if (length > bytes.length - at - 12) break;
    const type = String.fromCharCode(...bytes.subarray(at + 4, at + 8));
    if (!unusedChunks.has(type)) kept.push(bytes.subarray(at, at + 12 + length));
    at += 12 + length;
  }
  kept.push(bytes.subarray(at));
  const out = new Uint8Array(kept.reduce((n, part) => n + part.length, 0));
  kept.reduce((to, part) => (out.set(part, to), to + part.length), 0);
  return out;
}

// The length that zlib `data` inflate to, or some length over `limit` once they pass it, as
// the command line's zlib check counts: output past the limit before a fault in the data
// counts as more, not as a fault. The data go in in pieces, so that about one piece's output
// (4 MiB at the most) is held at a time and data that would inflate to gigabytes stop early.
// Throws for faulty data.
function inflatedLength(data, limit) {
  const piece = 4096;
  let total;
  let inflater;
  const start = () => {
    total = 0;
    inflater = new Unzlib((chunk) => {
      total += chunk.length;
    });
  };
  const push = (from, to) => inflater.push(data.subarray(from, to), to >= data.length);
  start();
  let at = 0;
  try {
    for (; ; at += piece) {
      push(at, at + piece);
      if (at + piece >= data.length || total > limit) return total;
    }
  } catch (error) {
    // Where in the failing piece the output passed the limit, if it did: that piece again,
    // byte by byte, after the pieces before it (which gave no more than the limit).
    start();
    if (at > 0) push(0, at);
    for (let end = at + 1; end <= Math.min(at + piece, data.length); end++) {
      push(end - 1, end);
      if (total > limit) return total;
    }
    throw error;
  }
}

// 0 when the image data (the run of IDAT chunks) inflate to exactly the rows the header
// declares, 1 for faulty data, 2 for more, 3 for less. Chunk faults are left to decode().
export function checkImageData(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const parts = [];
  let seen = false;
  for (let at = 8; at + 8 <= bytes.length;) {
    const length = view.getUint32(at);
    const idat = bytes[at + 4] === 0x49 && bytes[at + 5] === 0x44 && bytes[at + 6] === 0x41 && bytes[at + 7] === 0x54;
    if (length > bytes.length - at - 8) return 0;
    if (!idat && seen) break;
    if (idat) {
      seen = true;
      parts.push(bytes.subarray(at + 8, at + 8 + length));
    }
    at += 12 + length;
  }
  // A header of no width or height is decode()'s to refuse, before its data.
  if (bytes.length < 29 || view.getUint32(16) === 0 || view.getUint32(20) === 0) return 0;
  const data = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  parts.reduce((at, p) => (data.set(p, at), at + p.length), 0);
  const expected = imageDataSize(bytes);
  let inflated;
  try {
    inflated = inflatedLength(data, expected);
  } catch {
    return 1;
  }
  return inflated > expected ? 2 : inflated < expected ? 3 : 0;
}
export function decode(bytes) {
  try {
    // libpng refuses a header of no width or height, and in these words.
    const header = bytes.length >= 24 && String.fromCharCode(...bytes.subarray(12, 16)) === 'IHDR';
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    if (header && (view.getUint32(16) === 0 || view.getUint32(20) === 0)) return { error: 'Invalid IHDR data' };
    const lowInterlaced = bytes[28] === 1 && bytes[24] < 8;
    const png = lowInterlaced ? decodeInterlacedLowDepth(bytes) : decodePng(withoutUnusedChunks(bytes));
    const paletteType = bytes[25] === 3;
    if (paletteType) {
      const pixels = png.unpacked ? png.data : unpackSamples(png.data, png.width, png.height, png.depth);
      if (!png.palette) return { width: png.width, height: png.height, palette: null, pixels };
      const palette = new Uint8Array(3 * png.palette.length);
      png.palette.forEach((c, i) => palette.set(c.slice(0, 3), 3 * i));
      // A tRNS chunk gives the entries a fourth value, their alpha.
      const alpha = Uint8Array.from(png.palette, (c) => (c.length > 3 ? c[3] : 255));
      return { width: png.width, height: png.height, palette, alpha, pixels };
    }
    return { width: png.width, height: png.height, palette: null, pixels: toRgba(png) };
  } catch (error) {
    return { error: String(error?.message ?? error) };
  }
}
