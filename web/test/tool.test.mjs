// zrktool in WebAssembly against the native zrktool: info, render and show of the bundled
// example, convert of indexed PNGs of every depth (their PNG decoded by fast-png in the
// module, by libpng natively), and sets of pictures converted with every option.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { zlibSync } from '../node_modules/fflate/esm/index.mjs';
import { decode as decodePng, encode as encodePng } from '../node_modules/fast-png/lib/index.js';
import { convertedSide, demoZrk, exampleFiles, nativeMissing, runNative, text, web, wordColours, zrktoolPath } from './support.mjs';

const skip = nativeMissing;

test('inspect prints the native info report, as text and as JSON', { skip }, async () => {
  for (const json of [false, true]) {
    const native = runNative(zrktoolPath, ['info', 'demo.zrk', ...(json ? ['--json'] : [])], [{ name: 'demo.zrk', data: demoZrk }]);
    const r = await web.inspect(demoZrk, { name: 'demo.zrk', json });
    assert.equal(r.status, 0);
    assert.equal(r.text, text(native.stdout));
  }
  // Shift-JIS texts decode as natively: NEC and IBM extensions, half-width kana, the user
  // area, and faulty bytes (0x80, 0xA0, 0xFD, a lead byte before ASCII) one U+FFFD each.
  const japanese = demoZrk.slice();
  const at = Buffer.from(japanese).indexOf('Night-sea-demo');
  japanese.set([0x87, 0x40, 0xfb, 0xfc, 0xb1, 0x81, 0x60, 0x80, 0xa0, 0xfd, 0x82, 0xa0, 0x85, 0x40, 0x87, 0x90, 0xed, 0x40, 0xfa, 0x40, 0xf0, 0x40], at);
  const native = runNative(zrktoolPath, ['info', 'j.zrk'], [{ name: 'j.zrk', data: japanese }]);
  const r = await web.inspect(japanese, { name: 'j.zrk' });
  assert.match(r.text, /message {5}"①髙ｱ～/);
  assert.equal(r.text, text(native.stdout));

  const broken = await web.inspect(demoZrk.slice(0, 100), { name: 'cut.zrk' });
  assert.equal(broken.status, 1);
  assert.match(broken.error, /^zrktool info: cut\.zrk: /);
});

// The RGBA pixels of a native zrktool PNG.
function nativePixels(png) {
  const d = decodePng(png);
  const rgba = new Uint8ClampedArray(d.width * d.height * 4);
  for (let i = 0; i < d.width * d.height; i++) {
    const c = d.palette ? [...d.palette[d.data[i]].slice(0, 3), 255] : [...d.data.slice(i * d.channels, i * d.channels + 3), 255];
    rgba.set(c, 4 * i);
  }
  return { width: d.width, height: d.height, rgba };
}

test('render draws the native sheet, in both palettes and at a scale', { skip }, async (t) => {
  for (const [palette, scale] of [['set', 1], ['ret', 3]]) {
    await t.test(`${palette} x${scale}`, async () => {
      const native = runNative(zrktoolPath, ['render', 'demo.zrk', '-o', 'out.png', '--palette', palette, '--scale', String(scale)], [{ name: 'demo.zrk', data: demoZrk }]);
      assert.equal(native.status, 0);
      const r = await web.render(demoZrk, { palette, scale });
      assert.equal(r.status, 0, r.error);
      assert.deepEqual(r.image, nativePixels(native.files['out.png']));
    });
  }
});

test('the screen view is the native one', { skip }, async (t) => {
  for (const palette of ['set', 'ret']) {
    await t.test(palette, async () => {
      const native = runNative(zrktoolPath, ['render', 'demo.zrk', '--screen', '-o', 'out.png', '--palette', palette], [{ name: 'demo.zrk', data: demoZrk }]);
      assert.equal(native.status, 0, text(native.stderr));
      const r = await web.render(demoZrk, { palette, screen: true });
      assert.equal(r.status, 0, r.error);
      assert.deepEqual([r.image.width, r.image.height], [640, 400]);
      assert.deepEqual(r.image, nativePixels(native.files['out.png']));
    });
  }
});

test('unpack writes the native script and images, and they rebuild the file', { skip }, async (t) => {
  for (const format of ['pck', 'i_g', 'mag']) {
    await t.test(format, async () => {
      const native = runNative(zrktoolPath, ['unpack', 'demo.zrk', '-o', 'demo', '--format', format], [{ name: 'demo.zrk', data: demoZrk }]);
      assert.equal(native.status, 0, text(native.stderr));
      const r = await web.unpack(demoZrk, { name: 'demo.zrk', format });
      assert.equal(r.status, 0, r.error);
      assert.equal(r.text, text(native.stdout));
      assert.equal(r.folder, 'demo');
      const nativeFiles = Object.entries(native.files).filter(([n]) => n.startsWith('demo/')).map(([n, data]) => ({ name: n.slice(5), data }));
      assert.deepEqual([...r.files].sort((a, b) => a.name.localeCompare(b.name)), nativeFiles.sort((a, b) => a.name.localeCompare(b.name)));
      // The printed command rebuilds the file with the module's compile().
      const epoch = /SOURCE_DATE_EPOCH=(\d+)/.exec(r.text)?.[1];
      const rebuilt = await web.compile({ files: r.files, args: ['demo.zrc'], env: epoch === undefined ? {} : { SOURCE_DATE_EPOCH: epoch }, now: 0 });
      assert.equal(rebuilt.status, 0);
      assert.deepEqual(rebuilt.files[0].data, demoZrk);
    });
  }
});

test('show builds the native blocks of every image of the example', { skip }, async (t) => {
  for (const { name, data } of exampleFiles().filter((f) => !f.name.endsWith('.zrc'))) {
    await t.test(name, async () => {
      const native = runNative(zrktoolPath, ['show', name, '-o', 'out.png', '--width', '37'], [{ name, data }]);
      const r = await web.show(data, name, { width: 37 });
      assert.equal(r.status, 0, r.error);
      const d = decodePng(native.files['out.png']);
      assert.deepEqual(r.image.indexes, Uint8Array.from(d.data));
      assert.deepEqual(r.image.palette, d.palette.map((c) => c.slice(0, 3)));
    });
  }
});

// An indexed PNG of `depth` bits: pixel (x, y) has index f(x, y); rows packed.
function indexedPng(width, height, depth, palette, f) {
  const rowBytes = Math.ceil((width * depth) / 8);
  const data = new Uint8Array(rowBytes * height);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const bit = x * depth;
      data[y * rowBytes + (bit >> 3)] |= f(x, y) << (8 - depth - (bit & 7));
    }
  }
  return encodePng({ width, height, depth, channels: 1, data, palette });
}

const greys = (n) => Array.from({ length: n }, (_, i) => [i * 17, 255 - i * 13, (i * 40) % 256]);

// An interlaced (Adam7) PNG of `depth` bits, palette (`palette` given) or grey: pixel (x, y)
// has sample f(x, y); each pass's rows packed and unfiltered. Made here: the codec's encoder
// packs the passes of small samples by whole bytes.
function interlacedPng(width, height, depth, palette, f) {
  const passes = [[0, 0, 8, 8], [4, 0, 8, 8], [0, 4, 4, 8], [2, 0, 4, 4], [0, 2, 2, 4], [1, 0, 2, 2], [0, 1, 1, 2]];
  const rows = [];
  for (const [x0, y0, dx, dy] of passes) {
    const w = width > x0 ? Math.ceil((width - x0) / dx) : 0;
    const h = height > y0 ? Math.ceil((height - y0) / dy) : 0;
    if (w === 0 || h === 0) continue;
    for (let y = 0; y < h; y++) {
      const row = new Uint8Array(1 + Math.ceil((w * depth) / 8));
      for (let x = 0; x < w; x++) row[1 + ((x * depth) >> 3)] |= f(x0 + x * dx, y0 + y * dy) << (8 - depth - ((x * depth) & 7));
      rows.push(row);
    }
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = depth;
  header[9] = palette ? 3 : 0;
  header[12] = 1;
  return new Uint8Array(Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), pngChunk('IHDR', header),
    ...(palette ? [pngChunk('PLTE', Buffer.from(palette.flat()))] : []), pngChunk('IDAT', zlibSync(Buffer.concat(rows))),
    pngChunk('IEND', new Uint8Array(0))]));
}

const pictures = [
  { what: 'depth 1, width 13', png: () => indexedPng(13, 5, 1, [[0, 0, 0], [255, 255, 255]], (x, y) => (x + y) % 2) },
  { what: 'depth 2, width 7', png: () => indexedPng(7, 9, 2, greys(4), (x, y) => (x * 3 + y) % 4) },
  { what: 'depth 4, width 11', png: () => indexedPng(11, 6, 4, greys(16), (x, y) => (x + 2 * y) % 8) },
  { what: 'depth 4, 16 indexes for MAG, width 17', png: () => indexedPng(17, 4, 4, greys(16), (x, y) => (x + y * 5) % 16), formats: ['mag'] },
  { what: 'depth 8, width 3', png: () => indexedPng(3, 3, 8, greys(8), (x, y) => (x * 3 + y) % 8) },
  // Indexes 1 and 2 have the same colour: they stay two colour numbers.
  { what: 'two entries of one colour', png: () => indexedPng(9, 4, 8, [[0, 0, 0], [200, 40, 40], [200, 40, 40], [0, 0, 255]], (x) => x % 4) },
  // Indexes 1 and 9 share their low three bits: a warning, as natively.
  { what: 'indexes 1 and 9 for IG', png: () => indexedPng(5, 2, 4, greys(16), (x) => (x % 2 ? 9 : 1)), formats: ['i_g', 'pck'] },
  // Interlaced pictures of small samples, 11 x 9 so that every pass has pixels.
  { what: 'interlaced palette at depth 1', png: () => interlacedPng(11, 9, 1, [[0, 0, 0], [255, 255, 255]], (x, y) => (x * 3 + y) % 2) },
  { what: 'interlaced palette at depth 2', png: () => interlacedPng(11, 9, 2, greys(4), (x, y) => (x + 2 * y) % 4) },
  { what: 'interlaced palette at depth 4', png: () => interlacedPng(11, 9, 4, greys(16), (x, y) => (x * 5 + y) % 8) },
  { what: 'interlaced grey at depth 2', png: () => interlacedPng(11, 9, 2, null, (x, y) => (x + y) % 4) },
  // A palette picture whose entry 0 is transparent (tRNS): its pixels are colour 0, black.
  { what: 'a transparent palette entry', png: () => beforeImageData(indexedPng(6, 4, 8, [[255, 0, 255], [200, 40, 40], [0, 0, 255]], (x, y) => (x === 0 || y === 0 || (x === 3 && y === 2) ? 0 : 1 + (x % 2))), [pngChunk('tRNS', Uint8Array.of(0))]) },
];

test('convert writes the native IG, PCK and MAG files and palette line', { skip }, async (t) => {
  for (const picture of pictures) {
    const png = picture.png();
    for (const format of picture.formats ?? ['i_g', 'pck', 'mag']) {
      await t.test(`${picture.what} as ${format}`, async () => {
        const native = runNative(zrktoolPath, ['convert', 'picture.png', `out.${format}`], [{ name: 'picture.png', data: png }]);
        const r = await web.convert(png, format);
        assert.equal(r.status, native.status);
        assert.equal(r.status, 0, r.error);
        assert.deepEqual(r.data, native.files[`out.${format}`]);
        assert.equal(r.setPalet, text(native.stdout).trim());
        assert.equal(r.error, text(native.stderr));
        // The blocks zrkmake builds from both files are the same.
        const shown = await web.show(r.data, `x.${format}`);
        assert.equal(shown.status, 0, shown.error);
      });
    }
  }
});

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
const crc = (bytes) => {
  let c = 0xffffffff;
  for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
};

// One PNG chunk: length, type, data and CRC.
function pngChunk(type, data) {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, 'latin1');
  Buffer.from(data).copy(out, 8);
  out.writeUInt32BE(crc(out.subarray(4, 8 + data.length)), 8 + data.length);
  return out;
}

// The PNG `png` with its image data replaced by `raw` (the filtered rows), compressed, or
// by the zlib stream `compressed` as it is.
function withImageData(png, raw, compressed = zlibSync(raw)) {
  // The signature and every chunk before the first IDAT, then the new image data.
  const bytes = Buffer.from(png);
  let at = 8;
  while (bytes.toString('latin1', at + 4, at + 8) !== 'IDAT') at += 12 + bytes.readUInt32BE(at);
  return new Uint8Array(Buffer.concat([bytes.subarray(0, at), pngChunk('IDAT', compressed), pngChunk('IEND', new Uint8Array(0))]));
}

// The PNG `png` with the first data byte of its first `type` chunk changed (its CRC kept).
function corruptChunk(png, type) {
  const bytes = Buffer.from(png);
  let at = 8;
  while (bytes.toString('latin1', at + 4, at + 8) !== type) at += 12 + bytes.readUInt32BE(at);
  bytes[at + 8] ^= 1;
  return new Uint8Array(bytes);
}

// The PNG `png` with `chunks` before its first IDAT chunk.
function beforeImageData(png, chunks) {
  const bytes = Buffer.from(png);
  let at = 8;
  while (bytes.toString('latin1', at + 4, at + 8) !== 'IDAT') at += 12 + bytes.readUInt32BE(at);
  return new Uint8Array(Buffer.concat([bytes.subarray(0, at), ...chunks, bytes.subarray(at)]));
}

// The PNG `png` with `chunks` after its header chunk.
function withChunks(png, chunks) {
  const bytes = Buffer.from(png);
  return new Uint8Array(Buffer.concat([bytes.subarray(0, 33), ...chunks, bytes.subarray(33)]));
}

// A palette PNG of `width` x `height` whose header, palette and image data are as given.
function sizedPng(width, height) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;
  header[9] = 3;
  const rows = new Uint8Array(width === 0 ? 0 : height * (1 + width));
  return new Uint8Array(Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), pngChunk('IHDR', header),
    pngChunk('PLTE', Buffer.from([0, 0, 0, 255, 255, 255])), pngChunk('IDAT', zlibSync(rows)), pngChunk('IEND', new Uint8Array(0))]));
}

test('convert refuses what the native tool refuses, with its message', { skip }, async (t) => {
  // A 4 x 2 palette picture at depth 8: each row is a filter byte and 4 indexes.
  const small = indexedPng(4, 2, 8, greys(4), (x) => x);
  const rows = Uint8Array.from([0, 0, 1, 2, 3, 0, 3, 2, 1, 0]);
  const cases = [
    { what: 'image data as the rows', png: withImageData(small, rows), ok: true },
    { what: 'more image data than the rows', png: withImageData(small, Uint8Array.from([...rows, 0, 0])) },
    { what: 'less image data than the rows', png: withImageData(small, rows.subarray(0, 7)) },
    // Past the rows the data are not read: a stream cut short there is "more", not "faulty".
    { what: 'more image data than the rows, cut short', png: withImageData(small, null, zlibSync(new Uint8Array(100000).map((_, i) => (i * 7919) % 3), { level: 1 }).subarray(0, -100)) },
    { what: 'faulty image data', png: withImageData(small, null, Uint8Array.from([0x78, 0x9c, 0xff, 0xff, 0xff, 0, 0, 0, 0])) },
    { what: 'not a PNG', png: new Uint8Array([1, 2, 3, 4, 5, 6, 7, 8, 9]) },
    // Nine indexes are reduced to the eight colours a block carries, as by the native tool.
    { what: 'nine indexes for IG', png: indexedPng(9, 2, 4, greys(16), (x) => x), ok: true },
    { what: '256 x 1', png: indexedPng(256, 1, 8, greys(2), () => 0) },
    { what: '0 x 0', png: sizedPng(0, 0) },
    { what: '0 x 3', png: sizedPng(0, 3) },
    { what: '3 x 0', png: sizedPng(3, 0) },
    { what: '0 x 2 with rows of image data', png: withImageData(sizedPng(0, 2), Uint8Array.from([0, 0, 0, 0])) },
    { what: '3 x 2 built the same way', png: sizedPng(3, 2), ok: true },
    // Damaged or inconsistent chunks: one verdict and message on every edition.
    { what: 'a wrong IHDR CRC', png: small.map((b, i) => (i === 29 ? b ^ 1 : b)) },
    { what: 'a tRNS longer than the PLTE', png: beforeImageData(small, [pngChunk('tRNS', new Uint8Array(5))]) },
    { what: 'a tRNS as long as the PLTE', png: beforeImageData(small, [pngChunk('tRNS', Uint8Array.of(0, 255, 255, 255))]), ok: true },
    { what: 'a wrong tRNS CRC', png: (() => { return corruptChunk(beforeImageData(small, [pngChunk('tRNS', Uint8Array.of(0))]), 'tRNS'); })() },
    { what: 'cut inside the image data', png: small.subarray(0, small.length - 20) },
    { what: 'without IEND', png: small.subarray(0, small.length - 12) },
  ];
  for (const c of cases) {
    await t.test(c.what, async () => {
      const native = runNative(zrktoolPath, ['convert', 'picture.png', 'out.i_g'], [{ name: 'picture.png', data: c.png }]);
      const r = await web.convert(c.png, 'i_g');
      if (c.ok) {
        assert.equal(native.status, 0, text(native.stderr));
        assert.equal(r.status, 0, r.error);
        assert.deepEqual(r.data, native.files['out.i_g']);
        return;
      }
      assert.equal(r.status, 1);
      assert.equal(r.status, native.status);
      assert.equal(r.error, text(native.stderr));
      assert.equal(r.data, undefined);
    });
  }
});

test('chunks the tool does not read (texts, colour profiles) change no conversion', { skip }, async (t) => {
  const png = indexedPng(6, 3, 8, greys(4), (x, y) => (x + y) % 4);
  const comment = Buffer.alloc(1 << 20, 0x61);
  comment.write('Comment\0');
  const cases = [
    { what: 'a text of 1 MiB', chunk: pngChunk('tEXt', comment) },
    { what: 'a text without its keyword\'s end', chunk: pngChunk('tEXt', Buffer.from('no end of keyword')) },
    { what: 'a compressed text', chunk: pngChunk('zTXt', Buffer.concat([Buffer.from('Comment\0\0'), zlibSync(new Uint8Array(5000))])) },
    { what: 'an international text', chunk: pngChunk('iTXt', Buffer.from('Title\0\0\0ja\0\0\u9b5a')) },
    { what: 'a profile of an unknown compression', chunk: pngChunk('iCCP', Buffer.concat([Buffer.from('p\0\x01'), zlibSync(new Uint8Array(100))])) },
    { what: 'a profile that does not inflate', chunk: pngChunk('iCCP', Buffer.from('p\0\0not deflate data')) },
  ];
  const plain = runNative(zrktoolPath, ['convert', 'picture.png', 'out.pck'], [{ name: 'picture.png', data: png }]);
  assert.equal(plain.status, 0, text(plain.stderr));
  for (const c of cases) {
    await t.test(c.what, async () => {
      const given = withChunks(png, [c.chunk]);
      const native = runNative(zrktoolPath, ['convert', 'picture.png', 'out.pck'], [{ name: 'picture.png', data: given }]);
      const r = await web.convert(given, 'pck');
      assert.equal(native.status, 0, text(native.stderr));
      assert.equal(r.status, 0, r.error);
      assert.deepEqual(r.data, plain.files['out.pck']);
      assert.deepEqual(native.files['out.pck'], plain.files['out.pck']);
      assert.equal(r.setPalet, text(native.stdout).trim());
      assert.equal(r.error, text(native.stderr));
    });
  }
});

// A truecolor PNG of `channels` (1 grey, 2 grey and alpha, 3 RGB, 4 RGBA): pixel (x, y) is
// f(x, y) as [r, g, b, a].
function truecolorPng(width, height, channels, f) {
  const data = new Uint8Array(width * height * channels);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const [r, g, b, a = 255] = f(x, y);
      const at = (y * width + x) * channels;
      const samples = channels === 1 ? [r] : channels === 2 ? [r, a] : channels === 3 ? [r, g, b] : [r, g, b, a];
      data.set(samples, at);
    }
  }
  return encodePng({ width, height, depth: 8, channels, data });
}

// Three characters that share colours: a robot, a cat with a transparent border, and a
// gradient of many colours that forces a reduction.
const robot = truecolorPng(12, 10, 3, (x, y) => (x === 0 || y === 0 ? [0, 0, 0] : x === 4 && y === 3 ? [20, 220, 30] : [200, 30, 40]));
const cat = truecolorPng(9, 11, 4, (x, y) => (x < 2 ? [9, 9, 9, 0] : y % 3 === 0 ? [200, 30, 40, 255] : [20, 220, 30, 255]));
const sky = truecolorPng(33, 17, 4, (x, y) => [x * 7, y * 14, 255 - x * 5, 255]);
const grey = truecolorPng(10, 6, 2, (x, y) => [x * 25, 0, 0, y === 0 ? 0 : 255]);
const indexed = indexedPng(8, 5, 4, greys(16), (x, y) => (x + y) % 5);
const plainGrey = truecolorPng(13, 7, 1, (x, y) => [(x * 20 + y * 3) % 256]);
// Soft edges: a red square with an edge at 80 % and a black shadow at 45 % on a clear ground.
const soft = truecolorPng(10, 8, 4, (x, y) => (x > 1 && x < 6 && y > 1 && y < 5 ? [255, 0, 0, x === 5 ? 204 : 255] : y > 4 && x > 2 && x < 8 ? [0, 0, 0, 115] : [0, 0, 255, 0]));
const magFile = exampleFiles().find((f) => f.name === 'ghost1.mag').data;
const demoScript = exampleFiles().find((f) => f.name === 'demo.zrc').data;
const valuesLine = '0x000,0x0F0,0xF00,0x00F,0xFF0,0x0FF,0xF0F,0xFFF,0x000,0x00C,0x0C0,0x0CC,0xC00,0xC0C,0xCC0,0xCCC';

// Sets converted by the module and by the native tool: `native` is the native command line's
// options, written out as a user would type them.
const sets = [
  { what: 'three pictures that share colours, as PCK', pictures: { 'robot.png': robot, 'cat.png': cat, 'sky.png': sky }, format: 'pck', options: {}, native: [] },
  { what: 'the same set with Floyd-Steinberg at 0.5 and a preview', pictures: { 'robot.png': robot, 'cat.png': cat, 'sky.png': sky }, format: 'i_g', options: { dither: 'fs=0.5', preview: true }, native: ['--dither', 'fs=0.5'], preview: true },
  { what: 'four colours, entry 0 and 3 kept, ordered dithering', pictures: { 'sky.png': sky, 'grey.png': grey }, format: 'pck', options: { colors: 4, keep: ['0=0x000', '3=0xF0F'], dither: 'bayer4', preview: true }, native: ['--colors', '4', '--keep', '0=0x000', '--keep', '3=0xF0F', '--dither', 'bayer4'], preview: true },
  { what: 'soft edges by the default threshold', pictures: { 'soft.png': soft, 'robot.png': robot }, format: 'pck', options: {}, native: [] },
  { what: 'soft edges from 45 % over a kept white', pictures: { 'soft.png': soft }, format: 'i_g', options: { alphaThreshold: '45%', keep: ['0=0xFFF'], dither: 'fs' }, native: ['--alpha-threshold', '45%', '--keep', '0=0xFFF', '--dither', 'fs'] },
  { what: 'bayer8 as MAG at a left edge', pictures: { 'sky.png': sky }, format: 'mag', options: { dither: 'bayer8', x1: 100 }, native: ['--dither', 'bayer8', '--x1', '100'] },
  { what: 'bayer2 on a set reduced to six colours', pictures: { 'robot.png': robot, 'sky.png': sky }, format: 'i_g', options: { dither: 'bayer2', colors: 6 }, native: ['--dither', 'bayer2', '--colors', '6'] },
  { what: 'no dithering named', pictures: { 'robot.png': robot, 'cat.png': cat }, format: 'mag', options: { dither: 'none', preview: true }, native: ['--dither', 'none'], preview: true },
  { what: 'fs at full strength, grey with alpha', pictures: { 'grey.png': grey, 'sky.png': sky }, format: 'mag', options: { dither: 'fs', colors: 3, preview: true }, native: ['--dither', 'fs', '--colors', '3'], preview: true },
  { what: 'grey pictures alone, ordered dithering', pictures: { 'plain.png': plainGrey, 'grey.png': grey }, format: 'i_g', options: { dither: 'bayer4', preview: true }, native: ['--dither', 'bayer4'], preview: true },
  { what: 'a palette given as sixteen values', pictures: { 'robot.png': robot, 'sky.png': sky }, format: 'pck', options: { palette: valuesLine, preview: true }, native: ['--palette', valuesLine], preview: true },
  { what: 'a palette from a script and the MAG it names', pictures: { 'cat.png': cat, 'indexed.png': indexed }, format: 'i_g', options: { palette: { name: 'demo.zrc', data: demoScript, files: [{ name: 'ghost1.mag', data: magFile }] }, preview: true }, files: { 'demo.zrc': demoScript, 'ghost1.mag': magFile }, native: ['--palette', 'demo.zrc'], preview: true },
  { what: 'a palette from a MAG file', pictures: { 'robot.png': robot }, format: 'mag', options: { palette: { name: 'ghost1.mag', data: magFile } }, files: { 'ghost1.mag': magFile }, native: ['--palette', 'ghost1.mag'] },
  { what: 'a palette from a PNG that is also a picture of the set', pictures: { 'indexed.png': indexed, 'sky.png': sky }, format: 'pck', options: { palette: { name: 'indexed.png', data: indexed } }, native: ['--palette', 'indexed.png'] },
  { what: 'palette pictures that keep their indexes', pictures: { 'indexed.png': indexed, 'b.png': indexedPng(3, 3, 8, greys(16), (x) => x) }, format: 'mag', options: { preview: true }, native: [], preview: true },
  { what: 'a picture whose name reads as an option', pictures: { '--help.png': robot }, format: 'pck', options: {}, native: [] },
  { what: 'a palette script whose name reads as an option', pictures: { 'robot.png': robot }, format: 'pck', options: { palette: { name: '-p.zrc', data: demoScript, files: [{ name: 'ghost1.mag', data: magFile }] } }, files: { '-p.zrc': demoScript, 'ghost1.mag': magFile }, native: ['--palette', '-p.zrc'] },
  // Refused, with the native messages and no files.
  { what: 'nine colours asked for', pictures: { 'sky.png': sky }, format: 'pck', options: { colors: 9 }, native: ['--colors', '9'] },
  { what: 'an entry kept beyond the colours', pictures: { 'sky.png': sky }, format: 'pck', options: { colors: 2, keep: ['5=0x123'] }, native: ['--colors', '2', '--keep', '5=0x123'] },
  { what: 'a strength over 1', pictures: { 'sky.png': sky }, format: 'pck', options: { dither: 'fs=1.5' }, native: ['--dither', 'fs=1.5'] },
  { what: 'a script without the MAG it names', pictures: { 'sky.png': sky }, format: 'pck', options: { palette: { name: 'demo.zrc', data: demoScript } }, files: { 'demo.zrc': demoScript }, native: ['--palette', 'demo.zrc'] },
  { what: 'too few palette values', pictures: { 'sky.png': sky }, format: 'pck', options: { palette: '0x000,0xFFF' }, native: ['--palette', '0x000,0xFFF'] },
  { what: 'nine pictures', pictures: Object.fromEntries(Array.from({ length: 9 }, (_, i) => [`p${i}.png`, robot])), format: 'pck', options: {}, native: [] },
  { what: 'a picture that is no PNG', pictures: { 'robot.png': robot, 'bad.png': new Uint8Array([1, 2, 3]) }, format: 'pck', options: {}, native: [] },
];

test('convertSet writes the native images, lines, warnings and preview for a set and its options', { skip }, async (t) => {
  for (const c of sets) {
    await t.test(c.what, async () => {
      const pictures = Object.entries(c.pictures).map(([name, data]) => ({ name, data }));
      const files = [...pictures, ...Object.entries(c.files ?? {}).map(([name, data]) => ({ name, data }))];
      const previewArgs = c.preview ? ['--preview', 'preview.png'] : [];
      const native = runNative(zrktoolPath, ['convert', '--format', c.format, ...c.native, ...previewArgs, '--', ...pictures.map((p) => p.name)], files);
      const r = await web.convertSet(pictures, c.format, c.options);
      assert.equal(r.status, native.status);
      assert.equal(r.error, text(native.stderr));
      assert.equal(r.text, text(native.stdout));
      if (native.status !== 0) {
        assert.deepEqual(r.files, []);
        assert.equal(r.palette, undefined);
        assert.equal(r.preview, undefined);
        return;
      }
      const stem = (name) => name.replace(/\.png$/, '');
      assert.deepEqual(r.files.map((f) => f.name), pictures.map((p) => `${stem(p.name)}.${c.format}`));
      for (const f of r.files) assert.deepEqual(f.data, native.files[f.name], f.name);
      assert.equal(r.setPalet, text(native.stdout).split('\n')[0]);
      assert.deepEqual(r.palette.map((w) => `0x${w.toString(16).toUpperCase().padStart(3, '0')}`).join(','), r.setPalet.slice('SetPalet='.length));
      if (!c.preview) {
        assert.equal(r.preview, undefined);
        return;
      }
      assert.deepEqual(r.preview, nativePixels(native.files['preview.png']));
      // The preview's converted side is the block zrkmake builds from each file, in the set's
      // palette (not the default palette that an IG or PCK alone is shown in).
      const sizes = pictures.map((p) => decodePng(p.data)).map((d) => [d.width, d.height]);
      const side = convertedSide(r.preview, sizes);
      for (const [i, f] of r.files.entries()) {
        const shown = await web.show(f.data, f.name);
        assert.equal(shown.status, 0, shown.error);
        assert.deepEqual(side[i], wordColours(shown.image.indexes, r.palette), f.name);
      }
    });
  }
});

test('the preview shows the source as the conversion saw it: soft pixels laid over the background or cut', async () => {
  // Black is the background (the edges are clear); at scale 4 the source's pixel (x, y) is at
  // (4 + 4x, 4 + 4y).
  const r = await web.convertSet([{ name: 'soft.png', data: soft }], 'pck', { preview: true });
  assert.equal(r.status, 0, r.error);
  const at = (x, y) => Array.from(r.preview.rgba.subarray(4 * ((4 + 4 * y) * r.preview.width + 4 + 4 * x), 4 * ((4 + 4 * y) * r.preview.width + 4 + 4 * x) + 3));
  assert.deepEqual(at(3, 3), [255, 0, 0]);  // opaque red as it is
  assert.deepEqual(at(5, 3), [204, 0, 0]);  // red at 80 %, over black
  assert.deepEqual(at(4, 6), [64, 64, 64]);  // the shadow at 45 %, cut: the ground, as the clear pixels
  assert.deepEqual(at(0, 0), [64, 64, 64]);
});

test('convertSet into a script gives the native script, images, lines and warnings', { skip }, async (t) => {
  const set = exampleFiles().filter((f) => f.name !== 'demo.zrc');
  const cases = [
    { what: 'the set\'s palette kept', options: {}, native: [] },
    { what: 'a new palette for the set, naming the pictures it recolours', options: { repalette: true }, native: ['--repalette'] },
    { what: 'sixteen values as the new palette', options: { repalette: true, palette: valuesLine }, native: ['--repalette', '--palette', valuesLine] },
    { what: 'refused: a palette without --repalette', options: { palette: valuesLine }, native: ['--palette', valuesLine] },
  ];
  for (const c of cases) {
    await t.test(c.what, async () => {
      const pictures = [{ name: 'robot.png', data: robot }, { name: 'cat.png', data: cat }];
      const native = runNative(zrktoolPath, ['convert', '--format', 'mag', '--into', 'demo.zrc', ...c.native, '--', 'robot.png', 'cat.png'],
        [...pictures, ...exampleFiles()]);
      const r = await web.convertSet(pictures, 'mag', { ...c.options, into: { name: 'demo.zrc', data: demoScript, files: set } });
      assert.equal(r.status, native.status);
      assert.equal(r.error, text(native.stderr));
      assert.equal(r.text, text(native.stdout));
      if (native.status !== 0) {
        assert.equal(r.script, undefined);
        assert.deepEqual(r.files, []);
        return;
      }
      assert.deepEqual(r.script, native.files['demo.zrc']);
      assert.deepEqual(r.files.map((f) => f.name), ['robot.mag', 'cat.mag']);
      for (const f of r.files) assert.deepEqual(f.data, native.files[f.name], f.name);
    });
  }
});

test('convertSet keeps the module\'s checks: names given twice, the size limit, wrong arguments', async () => {
  await assert.rejects(web.convertSet([{ name: 'a.png', data: robot }], 'pck', { palette: { name: 'a.png', data: cat } }),
    { name: 'RangeError', message: 'the name "a.png" (files[1]) is given twice' });
  await assert.rejects(web.convertSet([{ name: 'a.png', data: new Uint8Array(64 * 1024 * 1024) }], 'pck'),
    { name: 'RangeError', message: /^zrkmake: the call comes to \d+ bytes, more than the 67108864 bytes that one call can take$/ });
  await assert.rejects(web.convertSet([{ name: '', data: robot }], 'pck'), { name: 'RangeError', message: 'the name "" (files[0]) is the top folder, not a file' });
  await assert.rejects(web.convertSet({ name: 'a.png', data: robot }, 'pck'), TypeError);
  await assert.rejects(web.convertSet([{ name: 'a.png', data: 'text' }], 'pck'), TypeError);
  // The module's preview never takes a picture's name.
  const r = await web.convertSet([{ name: 'preview.png', data: robot }], 'pck', { preview: true });
  assert.equal(r.status, 0, r.error);
  assert.deepEqual(r.files.map((f) => f.name), ['preview.pck']);
  assert.ok(r.preview);
});
