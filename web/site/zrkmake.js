// zrkmake and zrktool in the browser and under node: the same C++ code as the command
// line, compiled to WebAssembly, run over files held in memory.
//
//   const { status, console, files } = await compile({ files, args, env, now });
//
// See the README ("Browser edition") for every function.
import createZrkCore from './zrkcore.js';

// The PNG decoder (png_decode.js over fast-png and fflate), loaded when a call first hands
// the WebAssembly a PNG or a PNG written here has to be read in another form than this
// module's own.
let pngLibrary = null;
let pngLibraryPromise = null;

function loadPngLibrary() {
  pngLibraryPromise ??= import('./png_decode.js').then((library) => {
    pngLibrary = library;
    return library;
  });
  return pngLibraryPromise;
}

const pngSignature = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
// Whether `a` and `b` (byte arrays, either of them perhaps missing) hold the same bytes.
export const sameBytes = (a, b) => !!a && !!b && a.length === b.length && a.every((byte, i) => byte === b[i]);

const isPng = (data) => data.length >= 8 && pngSignature.every((b, i) => data[i] === b);

// ---------------------------------------------------------------------------------------
// Code page 932 (Shift-JIS) text.

let cp932Encoding = null;

// Unicode code point -> CP932 bytes, built once from the browser's own Shift-JIS decoder
// (which decodes code page 932). Where two codes decode to one character, the first one
// wins, except that the NEC-selected IBM extensions (row 89..92) give way to the IBM
// extensions, as CP932 encoders do.
function cp932Table() {
  if (cp932Encoding) return cp932Encoding;
  const table = new Map();
  for (let b = 0; b < 0x80; b++) table.set(b, [b]);
  for (let b = 0xa1; b <= 0xdf; b++) table.set(0xff61 + b - 0xa1, [b]);
  const decoder = new TextDecoder('shift_jis');
  const pair = new Uint8Array(2);
  for (let pointer = 0; pointer < 60 * 188; pointer++) {
    if (pointer >= 8272 && pointer <= 8835) continue;
    const lead = Math.floor(pointer / 188);
    const trail = pointer % 188;
    pair[0] = lead + (lead < 0x1f ? 0x81 : 0xc1);
    pair[1] = trail + (trail < 0x3f ? 0x40 : 0x41);
    const text = decoder.decode(pair);
    const code = text.codePointAt(0);
    if (text === '\ufffd' || text.length !== String.fromCodePoint(code).length) continue;
    if (!table.has(code)) table.set(code, [pair[0], pair[1]]);
  }
  table.set(0xa5, [0x5c]);
  table.set(0x203e, [0x7e]);
  table.set(0x2212, table.get(0xff0d));
  for (const [form, twin] of jisForms) table.set(form.codePointAt(0), table.get(twin.codePointAt(0)));
  cp932Encoding = table;
  return table;
}

// Characters in the JIS X 0208 form that the code page decodes to another character (as
// macOS and some input methods type them), each with the twin whose code it takes, as the
// Windows code page encodes them.
export const jisForms = new Map([
  ['\u301c', '\uff5e'],
  ['\u2016', '\u2225'],
  ['\u00a2', '\uffe0'],
  ['\u00a3', '\uffe1'],
  ['\u00ac', '\uffe2'],
  ['\u2014', '\u2015'],
]);

// A character with the combining marks that follow it (or marks with nothing before them).
const clusters = /\P{M}\p{M}*|\p{M}+/gu;

// The CP932 bytes of `text`; a RangeError names a character that CP932 does not have.
// Decomposed characters (a kana and U+3099, as macOS names files) are taken composed: each
// character with its combining marks is encoded as it stands, or else in its NFC form.
export function encodeCp932(text) {
  const table = cp932Table();
  const whole = String(text);
  // Text with no combining mark is encoded a code point at a time; a code point with no code
  // of its own (which its NFC form may have) goes the way of the clusters below.
  if (!combiningMark.test(whole)) {
    const out = new Uint8Array(2 * whole.length);
    let n = 0;
    for (const char of whole) {
      const code = table.get(char.codePointAt(0));
      if (code === undefined) {
        // A character that is its own composed form has no code in any form.
        if (char.normalize('NFC') === char) throw noCode(char);
        return encodeClusters(whole, table);
      }
      out[n++] = code[0];
      if (code.length > 1) out[n++] = code[1];
    }
    return out.slice(0, n);
  }
  return encodeClusters(whole, table);
}

const combiningMark = /\p{M}/u;
const noCode = (char) => new RangeError(`"${char}" (U+${char.codePointAt(0).toString(16).toUpperCase()}) has no CP932 code`);

function encodeClusters(text, table) {
  const bytes = [];
  const codesOf = (cluster) => Array.from(cluster, (char) => table.get(char.codePointAt(0)));
  for (const cluster of text.match(clusters) ?? []) {
    let codes = codesOf(cluster);
    if (codes.includes(undefined)) codes = codesOf(cluster.normalize('NFC'));
    const missing = codes.indexOf(undefined);
    if (missing >= 0) {
      throw noCode(Array.from(cluster.normalize('NFC'))[missing]);
    }
    for (const code of codes) bytes.push(...code);
  }
  return Uint8Array.from(bytes);
}

// Whether the code point `code` has a CP932 code of its own.
export const hasCp932Code = (code) => cp932Table().has(code);

// The characters of `text` that CP932 has no code for, each with its combining marks:
// [{ from, to (UTF-16 offsets), char }], at most `limit` of them, and `more`, how many are
// left out. A code point at a time, so that a long text is scanned in one pass.
export function unencodableIn(text, { limit = Infinity } = {}) {
  const table = cp932Table();
  const found = [];
  let more = 0;
  const whole = String(text);
  for (let i = 0; i < whole.length;) {
    const code = whole.codePointAt(i);
    const size = code > 0xffff ? 2 : 1;
    if (table.has(code) && !combiningMark.test(whole[i + size] ?? '')) {
      i += size;
      continue;
    }
    // A character with marks after it: the cluster as encodeCp932 takes it.
    clusterAt.lastIndex = i;
    const cluster = clusterAt.exec(whole)[0];
    const has = (form) => Array.from(form).every((char) => table.has(char.codePointAt(0)));
    if (!has(cluster) && !has(cluster.normalize('NFC'))) {
      if (found.length < limit) found.push({ from: i, to: i + cluster.length, char: cluster });
      else more += 1;
    }
    i += cluster.length;
  }
  return { found, more };
}

const clusterAt = /\P{M}\p{M}*|\p{M}+/uy;

// The lines of CP932 `bytes`: [{ text, bytes, end }], `end` the bytes of its line end
// (CR LF, LF or CR; none for the last line). A line end is never part of a character: no
// second byte is below 0x40.
function splitLines(bytes) {
  const lines = [];
  let start = 0;
  for (let i = 0; i < bytes.length; i++) {
    const c = bytes[i];
    if (c !== 0x0a && c !== 0x0d) continue;
    const endLength = c === 0x0d && bytes[i + 1] === 0x0a ? 2 : 1;
    lines.push({ bytes: bytes.subarray(start, i), end: bytes.subarray(i, i + endLength) });
    i += endLength - 1;
    start = i + 1;
  }
  lines.push({ bytes: bytes.subarray(start), end: bytes.subarray(0, 0) });
  return lines;
}

// The CP932 bytes of `text` (lines ended by "\n", as an editor gives them) that keep the
// bytes of `previous` wherever its lines stand unchanged: the lines before and after the
// part that changed keep their bytes and line ends (a two-byte code of the NEC or IBM rows
// that decodes like another, CR LF or CR), and only the lines between are encoded, ended as
// the file's first line is. Throws a RangeError as encodeCp932 does for a changed line.
export function encodeKeeping(text, previous) {
  const lines = String(text).split('\n');
  if (!previous || previous.length === 0) return encodeCp932(lines.join('\n'));
  const old = splitLines(previous);
  const decoder = new TextDecoder('shift_jis');
  const oldText = (line) => (line.text ??= decoder.decode(line.bytes).replaceAll('\u0080', '\ufffd'));
  const usual = old.find((line) => line.end.length > 0)?.end ?? Uint8Array.of(0x0a);
  let head = 0;
  while (head < lines.length && head < old.length && lines[head] === oldText(old[head])) head++;
  let tail = 0;
  while (tail < lines.length - head && tail < old.length - head && lines[lines.length - 1 - tail] === oldText(old[old.length - 1 - tail])) tail++;
  const parts = [];
  let size = 0;
  const push = (bytes) => {
    parts.push(bytes);
    size += bytes.length;
  };
  for (let i = 0; i < lines.length; i++) {
    const last = i === lines.length - 1;
    const kept = i < head ? old[i] : i >= lines.length - tail ? old[old.length - lines.length + i] : null;
    push(kept ? kept.bytes : encodeCp932(lines[i]));
    if (!last) push(kept && kept.end.length > 0 ? kept.end : usual);
  }
  const out = new Uint8Array(size);
  parts.reduce((at, part) => (out.set(part, at), at + part.length), 0);
  return out;
}

// CP932 bytes as text (the label `shift_jis`: browsers refuse the label `cp932`). A faulty
// byte is U+FFFD, 0x80 included (which the browsers' decoder passes through as U+0080).
export function decodeCp932(bytes) {
  return new TextDecoder('shift_jis').decode(bytes).replaceAll('\u0080', '\ufffd');
}

const utf8 = new TextEncoder();
const utf8Decoder = new TextDecoder();

// A name or an argument as bytes: byte arrays as they are, strings through `encode`.
function toBytes(value, encode, what) {
  if (value instanceof Uint8Array) return value;
  if (ArrayBuffer.isView(value)) return new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
  if (value instanceof ArrayBuffer) return new Uint8Array(value);
  if (typeof value === 'string') return encode(value);
  throw new TypeError(`${what} must be a string or a Uint8Array`);
}

function toData(value, what) {
  if (value instanceof Uint8Array) return value;
  if (ArrayBuffer.isView(value)) return new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
  if (value instanceof ArrayBuffer) return new Uint8Array(value);
  throw new TypeError(`${what} must be a Uint8Array`);
}

// ---------------------------------------------------------------------------------------
// PNG for zrktool's PNG edge: pictures given are decoded by png_decode.js (loaded with the
// codec when first needed); pictures the tool writes are encoded here.

// PNGs written here are stored, not deflated (zlib's blocks of type 0): quick to write and
// to read back, with no codec to load, at the price of their size (the pictures the tool
// writes are small: a sheet, the screen, a preview).
// CRC-32 four bytes a step: table k gives a byte's remainder k bytes further on.
let crcTables = null;

function crc32(bytes) {
  if (!crcTables) {
    crcTables = [0, 1, 2, 3].map(() => new Uint32Array(256));
    for (let n = 0; n < 256; n++) {
      let c = n;
      for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      crcTables[0][n] = c >>> 0;
    }
    for (let n = 0; n < 256; n++) {
      for (let k = 1; k < 4; k++) crcTables[k][n] = (crcTables[0][crcTables[k - 1][n] & 0xff] ^ (crcTables[k - 1][n] >>> 8)) >>> 0;
    }
  }
  const [t0, t1, t2, t3] = crcTables;
  let crc = 0xffffffff;
  let i = 0;
  for (const end = bytes.length - 3; i < end; i += 4) {
    crc ^= bytes[i] | (bytes[i + 1] << 8) | (bytes[i + 2] << 16) | (bytes[i + 3] << 24);
    crc = t3[crc & 0xff] ^ t2[(crc >>> 8) & 0xff] ^ t1[(crc >>> 16) & 0xff] ^ t0[crc >>> 24];
  }
  for (; i < bytes.length; i++) crc = t0[(crc ^ bytes[i]) & 0xff] ^ (crc >>> 8);
  return (crc ^ 0xffffffff) >>> 0;
}

function adler32(bytes) {
  let a = 1;
  let b = 0;
  for (let i = 0; i < bytes.length;) {
    // 5552 bytes at most between reductions keep the sums in range.
    const end = Math.min(i + 5552, bytes.length);
    for (; i < end; i++) {
      a += bytes[i];
      b += a;
    }
    a %= 65521;
    b %= 65521;
  }
  return ((b << 16) | a) >>> 0;
}

const colourTypes = { 1: 0, 2: 4, 3: 2, 4: 6 };
const maxStoredBlock = 65535;

// An 8-bit PNG of `channels` samples a pixel (1 with `palette`, RGB triples: indexed).
function storedPng(width, height, channels, pixels, palette) {
  const rowBytes = width * channels;
  // The rows, each after its filter byte (0, none).
  const raw = new Uint8Array((rowBytes + 1) * height);
  for (let y = 0; y < height; y++) raw.set(pixels.subarray(y * rowBytes, (y + 1) * rowBytes), y * (rowBytes + 1) + 1);
  const blocks = Math.max(1, Math.ceil(raw.length / maxStoredBlock));
  const idatLength = 2 + raw.length + 5 * blocks + 4;
  const paletteLength = palette ? palette.length : 0;
  const out = new Uint8Array(8 + (12 + 13) + (palette ? 12 + paletteLength : 0) + (12 + idatLength) + 12);
  const o = new DataView(out.buffer);
  out.set(pngSignature);
  let pos = 8;
  // Writes a chunk's length and type, `fill(at)` its data at `at`, then its CRC.
  const chunk = (type, length, fill) => {
    o.setUint32(pos, length);
    for (let i = 0; i < 4; i++) out[pos + 4 + i] = type.charCodeAt(i);
    fill(pos + 8);
    o.setUint32(pos + 8 + length, crc32(out.subarray(pos + 4, pos + 8 + length)));
    pos += 12 + length;
  };
  chunk('IHDR', 13, (at) => {
    o.setUint32(at, width);
    o.setUint32(at + 4, height);
    out[at + 8] = 8;
    out[at + 9] = palette ? 3 : colourTypes[channels];
  });
  if (palette) chunk('PLTE', paletteLength, (at) => out.set(palette, at));
  chunk('IDAT', idatLength, (start) => {
    out[start] = 0x78;
    out[start + 1] = 0x01;
    let at = start + 2;
    for (let k = 0; k < blocks; k++) {
      const part = raw.subarray(k * maxStoredBlock, Math.min((k + 1) * maxStoredBlock, raw.length));
      out[at] = k === blocks - 1 ? 1 : 0;
      o.setUint16(at + 1, part.length, true);
      o.setUint16(at + 3, part.length ^ 0xffff, true);
      out.set(part, at + 5);
      at += 5 + part.length;
    }
    o.setUint32(at, adler32(raw));
  });
  chunk('IEND', 0, () => {});
  return out;
}

// A PNG as storedPng() writes it, read back as fast-png decodes ({ width, height, depth,
// channels, data, palette }); undefined for any other PNG.
function readStoredPng(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  if (!isPng(bytes) || bytes.length < 33 || bytes[24] !== 8 || bytes[28] !== 0) return undefined;
  const width = view.getUint32(16);
  const height = view.getUint32(20);
  const type = bytes[25];
  const channels = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 }[type];
  if (!channels) return undefined;
  let palette;
  const idat = [];
  for (let at = 8; at + 12 <= bytes.length;) {
    const length = view.getUint32(at);
    const name = String.fromCharCode(...bytes.subarray(at + 4, at + 8));
    if (at + 12 + length > bytes.length) return undefined;
    const data = bytes.subarray(at + 8, at + 8 + length);
    if (name === 'PLTE') palette = Array.from({ length: length / 3 }, (_, i) => [data[3 * i], data[3 * i + 1], data[3 * i + 2]]);
    if (name === 'IDAT') idat.push(data);
    at += 12 + length;
  }
  const zlib = new Uint8Array(idat.reduce((n, d) => n + d.length, 0));
  idat.reduce((at, d) => (zlib.set(d, at), at + d.length), 0);
  const rowBytes = width * channels;
  const raw = new Uint8Array((rowBytes + 1) * height);
  let from = 2;
  let to = 0;
  for (let last = false; !last;) {
    if (from + 5 > zlib.length || (zlib[from] & 6) !== 0) return undefined;
    last = (zlib[from] & 1) === 1;
    const length = zlib[from + 1] | (zlib[from + 2] << 8);
    if (to + length > raw.length || from + 5 + length > zlib.length) return undefined;
    raw.set(zlib.subarray(from + 5, from + 5 + length), to);
    from += 5 + length;
    to += length;
  }
  if (to !== raw.length) return undefined;
  const data = new Uint8Array(rowBytes * height);
  for (let y = 0; y < height; y++) {
    if (raw[y * (rowBytes + 1)] !== 0) return undefined;
    data.set(raw.subarray(y * (rowBytes + 1) + 1, (y + 1) * (rowBytes + 1)), y * rowBytes);
  }
  return { width, height, depth: 8, channels, data, palette };
}

const pngCodec = {
  checkImageData: (bytes) => pngLibrary.checkImageData(bytes),
  decode: (bytes) => pngLibrary.decode(bytes),
  encode(width, height, channels, pixels, palette) {
    try {
      return storedPng(width, height, channels, pixels, palette);
    } catch {
      return null;
    }
  },
};

// ---------------------------------------------------------------------------------------
// The WebAssembly module.

let corePromise = null;

async function loadCore() {
  const wasmUrl = new URL('./zrkcore.wasm', import.meta.url);
  const options = { zrkPng: pngCodec };
  if (wasmUrl.protocol === 'file:') {
    // Under node: its fetch does not read files, so the runtime is handed the bytes.
    const { readFile } = await import('node:fs/promises');
    options.wasmBinary = await readFile(wasmUrl);
  } else {
    options.locateFile = () => wasmUrl.href;
  }
  return createZrkCore(options);
}

function core() {
  corePromise ??= loadCore();
  return corePromise;
}

// zrktool's translations (built from po/LANG.po with the module, in the table's order), read
// when their language is first chosen and handed to each instance before its first call in it.
const toolTextUrls = { ja: new URL('./zrktool.ja.bin', import.meta.url) };
const toolTexts = new Map();

function toolTextsOf(language) {
  if (!toolTexts.has(language)) {
    const url = toolTextUrls[language];
    const loading = (async () => {
      if (url.protocol === 'file:') {
        const { readFile } = await import('node:fs/promises');
        return new Uint8Array(await readFile(url));
      }
      const reply = await fetch(url);
      if (!reply.ok) throw new Error(`zrkmake: ${url.pathname} could not be read (${reply.status} ${reply.statusText})`);
      return new Uint8Array(await reply.arrayBuffer());
    })();
    // A failed read is tried again at the next call.
    toolTexts.set(language, loading);
    loading.catch(() => toolTexts.delete(language));
  }
  return toolTexts.get(language);
}

// The languages with translations that a zrktool command line asks for with --lang (before a "--").
function languagesAsked(args) {
  const asked = new Set();
  const words = args.map((a) => utf8Decoder.decode(a));
  for (let i = 0; i < words.length && words[i] !== '--'; i++) {
    const value = words[i] === '--lang' ? words[i + 1] : words[i].startsWith('--lang=') ? words[i].slice(7) : undefined;
    if (Object.hasOwn(toolTextUrls, value ?? '')) asked.add(value);
  }
  return asked;
}

async function handTranslations(m, language) {
  m.zrkLanguages ??= new Set();
  if (m.zrkLanguages.has(language)) return;
  const texts = await toolTextsOf(language);
  if (m.zrkLanguages.has(language)) return;
  const code = utf8.encode(`${language}\0`);
  const at = m._zrk_alloc(texts.length + code.length);
  if (at === 0) throw new RangeError(`zrkmake: no memory for the ${language} texts`);
  // The module keeps the texts; the language's code after them is only for this call.
  m.HEAPU8.set(texts, at);
  m.HEAPU8.set(code, at + texts.length);
  if (m._zrk_set_translations(at + texts.length, at, texts.length) !== 1) {
    m._zrk_free(at);
    throw new Error(`zrkmake: ${toolTextUrls[language].pathname} does not fit this build of the module`);
  }
  m.zrkLanguages.add(language);
}

// The most bytes one call hands to the WebAssembly: its files, names and arguments together
// (with a few bytes for each). A larger call is refused before anything is copied: the
// largest input the programs take (a PNG of 16 MiB) fits many times over, and the module's
// memory, which can grow to 2 GiB, holds the request and the run's copy of its files.
export const maxRequestBytes = 64 * 1024 * 1024;

const refusals = {
  1: 'is the top folder, not a file',
  2: 'is given twice',
  3: 'and another file\'s name make one name both a file and a folder',
};

// Starts loading the WebAssembly, so that the first call need not wait for it.
export function preload() {
  return core().then(() => undefined);
}

class RequestWriter {
  constructor() {
    this.parts = [];
    this.size = 0;
  }
  u32(value) {
    const b = new Uint8Array(4);
    new DataView(b.buffer).setUint32(0, value >>> 0, true);
    this.parts.push(b);
    this.size += 4;
  }
  bytes(value) {
    this.u32(value.length);
    this.parts.push(value);
    this.size += value.length;
  }
}

// Runs zrkmake (program 0) or zrktool (1) over `files`; names and arguments as bytes, each
// file with the `label` that a refusal of its name shows.
async function run(program, { cwd, args: given, epoch, now, files }) {
  const m = await core();
  // zrktool's language goes first on its command line (every command takes it).
  const args = program === 1 && toolLanguage !== 'en' ? [utf8.encode('--lang'), utf8.encode(toolLanguage), ...given] : given;
  if (program === 1) {
    for (const language of languagesAsked(args)) await handTranslations(m, language);
  }
  if (!pngLibrary && files.some((f) => isPng(f.data))) await loadPngLibrary();
  const w = new RequestWriter();
  w.u32(program);
  w.bytes(cwd);
  w.u32(args.length);
  for (const a of args) w.bytes(a);
  w.u32(epoch === undefined ? 0 : 1);
  w.bytes(epoch ?? new Uint8Array(0));
  const time = BigInt.asUintN(64, BigInt(now));
  w.u32(Number(time & 0xffffffffn));
  w.u32(Number(time >> 32n));
  w.u32(files.length);
  for (const f of files) {
    w.bytes(f.name);
    w.bytes(f.data);
  }
  if (w.size > maxRequestBytes) {
    throw new RangeError(`zrkmake: the call comes to ${w.size} bytes, more than the ${maxRequestBytes} bytes that one call can take`);
  }
  const request = m._zrk_alloc(w.size);
  if (request === 0) throw new RangeError(`zrkmake: no memory for a call of ${w.size} bytes`);
  let response;
  let aborted = false;
  try {
    let at = request;
    for (const part of w.parts) {
      m.HEAPU8.set(part, at);
      at += part.length;
    }
    const address = m._zrk_run(request, w.size);
    if (address === 0) throw new Error('zrkmake: the request was refused');
    response = m.HEAPU8.slice(address, address + m._zrk_response_size());
  } catch (error) {
    // A run that the WebAssembly aborted leaves its memory as it was: the next call starts
    // a new instance.
    if (error instanceof WebAssembly.RuntimeError) {
      aborted = true;
      corePromise = null;
      throw new Error(`zrkmake: the run failed (${error.message}); the next call starts afresh`, { cause: error });
    }
    throw error;
  } finally {
    if (!aborted) m._zrk_free(request);
  }
  const view = new DataView(response.buffer);
  if (view.getUint32(0, true) === 1) {
    const index = view.getUint32(4, true);
    throw new RangeError(`the name "${files[index].label}" (files[${index}]) ${refusals[view.getUint32(8, true)]}`);
  }
  let pos = 4;
  const u32 = () => {
    const v = view.getUint32(pos, true);
    pos += 4;
    return v;
  };
  const bytes = () => {
    const n = u32();
    pos += n;
    return response.slice(pos - n, pos);
  };
  const status = view.getInt32(pos, true);
  pos += 4;
  const both = bytes();
  const out = bytes();
  const err = bytes();
  const written = [];
  for (let n = u32(); n > 0; n--) written.push({ name: bytes(), data: bytes() });
  return { status, console: both, out, err, files: written };
}

function takeFiles(files, encode, decode) {
  if (!Array.isArray(files)) throw new TypeError('files must be an array of { name, data }');
  return files.map((f, i) => {
    const name = toBytes(f?.name, encode, `files[${i}].name`);
    return { name, data: toData(f?.data, `files[${i}].data`), label: typeof f.name === 'string' ? f.name : decode(name) };
  });
}

// ---------------------------------------------------------------------------------------
// zrkmake.

// Runs one zrkmake command line. `files`: [{ name, data }] (names as CP932 bytes, or strings
// encoded to CP932, paths from the top folder: '/' and '\' separate folders, '.' and '..'
// resolve); `cwd`: the working folder, where the names the run opens start (default: the
// top folder); `args`: the arguments after the program name, strings (encoded the same way)
// or bytes; `env.SOURCE_DATE_EPOCH`: the variable, when set (the command line's rules);
// `now`: the time in seconds when it is not set (default: the current time).
// Returns { status, console, stdout, stderr, files }: the exit status, the console bytes
// (both streams in the order written, as a terminal shows them), each stream alone, and the
// files written, as { name, data } with the resolved names as bytes.
export async function compile({ files = [], args = [], env = {}, now, cwd = '' } = {}) {
  if (!Array.isArray(args)) throw new TypeError('args must be an array');
  const epochValue = env?.SOURCE_DATE_EPOCH;
  const epoch = epochValue === undefined ? undefined : toBytes(epochValue, encodeCp932, 'env.SOURCE_DATE_EPOCH');
  const time = now === undefined ? Math.floor(Date.now() / 1000) : Math.floor(now);
  if (!Number.isFinite(time)) throw new TypeError('now must be a finite number of seconds');
  const result = await run(0, {
    cwd: toBytes(cwd, encodeCp932, 'cwd'),
    args: args.map((a, i) => toBytes(a, encodeCp932, `args[${i}]`)),
    epoch,
    now: time,
    files: takeFiles(files, encodeCp932, decodeCp932),
  });
  return { status: result.status, console: result.console, stdout: result.out, stderr: result.err, files: result.files };
}

// ---------------------------------------------------------------------------------------
// zrktool (its console text is UTF-8, and so are names given as strings).

// The language of zrktool's texts ('en' or 'ja'): its messages, reports and check's
// diagnostics (their codes stay the same), for every call from now on.
let toolLanguage = 'en';
export function setToolLanguage(language) {
  if (language !== 'en' && language !== 'ja') throw new TypeError("the language must be 'en' or 'ja'");
  toolLanguage = language;
}

// Runs one zrktool command line over `files`; returns { status, console, stdout, stderr,
// files } as compile() does.
export async function zrktool({ files = [], args = [], cwd = '' } = {}) {
  if (!Array.isArray(args)) throw new TypeError('args must be an array');
  const result = await run(1, {
    cwd: toBytes(cwd, (s) => utf8.encode(s), 'cwd'),
    args: args.map((a, i) => toBytes(a, (s) => utf8.encode(s), `args[${i}]`)),
    epoch: undefined,
    now: 0,
    files: takeFiles(files, (s) => utf8.encode(s), (b) => utf8Decoder.decode(b)),
  });
  return { status: result.status, console: result.console, stdout: result.out, stderr: result.err, files: result.files };
}

function outputOf(result, name) {
  const wanted = utf8.encode(name);
  return result.files.find((f) => sameBytes(f.name, wanted))?.data;
}

function toolResult(result) {
  return { status: result.status, error: utf8Decoder.decode(result.stderr) };
}

// Whether a Uint32Array lays a word's low byte first (every browser's machine does).
const littleEndian = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1;

// Decodes a PNG that zrktool wrote: RGBA pixels for a canvas and, for a palette picture,
// its indexes and palette.
async function picture(png) {
  const decoded = readStoredPng(png) ?? (await loadPngLibrary()).decodePng(png);
  const { width, height } = decoded;
  if (decoded.palette) {
    const indexes = decoded.depth === 8 ? decoded.data : pngLibrary.unpackSamples(decoded.data, width, height, decoded.depth);
    const palette = decoded.palette.map((c) => c.slice(0, 3));
    const rgba = new Uint8ClampedArray(width * height * 4);
    if (littleEndian) {
      // One word a pixel: R, G, B and an opaque A, in memory order.
      const words = new Uint32Array(rgba.buffer);
      const colours = Uint32Array.from(palette, ([r, g, b]) => ((255 << 24) | (b << 16) | (g << 8) | r) >>> 0);
      for (let i = 0; i < indexes.length; i++) words[i] = colours[indexes[i]];
    } else {
      for (let i = 0, j = 0; i < indexes.length; i++, j += 4) {
        const c = palette[indexes[i]];
        rgba[j] = c[0];
        rgba[j + 1] = c[1];
        rgba[j + 2] = c[2];
        rgba[j + 3] = 255;
      }
    }
    return { width, height, rgba, indexes, palette };
  }
  if (decoded.depth === 8 && decoded.channels === 3) {
    // The tool's RGB pictures (the sheet, the screen): straight to RGBA.
    const rgba = new Uint8ClampedArray(width * height * 4);
    const rgb = decoded.data;
    for (let i = 0, j = 0; i < rgb.length; i += 3, j += 4) {
      rgba[j] = rgb[i];
      rgba[j + 1] = rgb[i + 1];
      rgba[j + 2] = rgb[i + 2];
      rgba[j + 3] = 255;
    }
    return { width, height, rgba };
  }
  return { width, height, rgba: new Uint8ClampedArray((await loadPngLibrary()).toRgba(decoded)) };
}

// `zrktool check`: every problem of a script and of the images it names, found by the
// command line's own code (`--format json`), for an editor to mark. `files` and `cwd` as
// compile() takes them (names in CP932, as the compile opens them); `script`: the script's
// name; `env.SOURCE_DATE_EPOCH` seeds the random positions as for compile() (without it
// they are drawn from the clock, as on the command line). Returns { status, error, report }:
// the exit status (0 clean or only warnings, 1 errors), the error stream, and the JSON
// report { schema, file, compiles, diagnostics } (see docs/check-schema.json).
export async function check({ files = [], script, env = {}, cwd = '' } = {}) {
  if (typeof script !== 'string' || script === '') throw new TypeError('script must name the script');
  const epochValue = env?.SOURCE_DATE_EPOCH;
  const args = ['check', '--format', 'json', '--', script];
  const result = await run(1, {
    cwd: toBytes(cwd, encodeCp932, 'cwd'),
    args: args.map((a, i) => toBytes(a, encodeCp932, `args[${i}]`)),
    epoch: epochValue === undefined ? undefined : toBytes(epochValue, encodeCp932, 'env.SOURCE_DATE_EPOCH'),
    now: 0,
    files: takeFiles(files, encodeCp932, decodeCp932),
  });
  const report = result.out.length > 0 ? JSON.parse(utf8Decoder.decode(result.out)) : undefined;
  return { status: result.status, error: utf8Decoder.decode(result.err), report };
}

// The description of the resource header that zrkmake and zrktool read: { header_size,
// record_offset, record_size, records, fields, record_fields, keys }, each field { name,
// offset, size, count, kind, default, element_letters, computed, reserved, meaning } and
// each key { text, family, low, high, field, copy, meaning }.
export async function headerLayout() {
  const m = await core();
  const at = m._zrk_header_layout();
  return JSON.parse(utf8Decoder.decode(m.HEAPU8.subarray(at, at + m._zrk_header_layout_size())));
}

// `zrktool info`: the report of a resource file, as text (or JSON text with json: true).
// Returns { status, text, error }.
export async function inspect(zrk, { name = 'file.zrk', json = false } = {}) {
  const result = await zrktool({ files: [{ name, data: toData(zrk, 'the resource file') }], args: ['info', ...(json ? ['--json'] : []), '--', name] });
  return { ...toolResult(result), text: utf8Decoder.decode(result.stdout) };
}

// `zrktool render`: the sheet of every character's two patterns, or with screen: true the
// 640 x 400 screen view. Returns { status, error, image } with image { width, height, rgba }
// when status is 0.
export async function render(zrk, { palette = 'set', scale = 1, screen = false, name = 'file.zrk' } = {}) {
  const args = ['render', '-o', 'sheet.png', '--palette', palette, '--scale', String(scale)];
  if (screen) args.push('--screen');
  args.push('--', name);
  const result = await zrktool({ files: [{ name, data: toData(zrk, 'the resource file') }], args });
  const png = result.status === 0 ? outputOf(result, 'sheet.png') : undefined;
  const drawn = png ? await picture(png) : undefined;
  return { ...toolResult(result), image: drawn && { width: drawn.width, height: drawn.height, rgba: drawn.rgba } };
}

// `zrktool show`: an IG, PCK or MAG image as the compiler builds its block. `name` gives the
// format by its extension. Returns { status, error, image } with image { width, height,
// rgba, indexes, palette }.
export async function show(data, name, { width, height } = {}) {
  const args = ['show', '-o', 'shown.png'];
  if (width !== undefined) args.push('--width', String(width));
  if (height !== undefined) args.push('--height', String(height));
  args.push('--', name);
  const result = await zrktool({ files: [{ name, data: toData(data, 'the image') }], args });
  const png = result.status === 0 ? outputOf(result, 'shown.png') : undefined;
  return { ...toolResult(result), image: png ? await picture(png) : undefined };
}

// `zrktool convert`: a PNG picture as an IG, PCK or MAG image (`format`: 'i_g', 'pck' or
// 'mag'). Returns { status, error (warnings included), data, setPalet } where setPalet is
// the line to paste into a script.
export async function convert(png, format, { x1, name = 'picture.png' } = {}) {
  const output = `picture.${format}`;
  const args = ['convert'];
  if (x1 !== undefined) args.push('--x1', String(x1));
  args.push('--', name, output);
  const result = await zrktool({ files: [{ name, data: toData(png, 'the PNG') }], args });
  return {
    ...toolResult(result),
    data: result.status === 0 ? outputOf(result, output) : undefined,
    setPalet: utf8Decoder.decode(result.stdout).trim(),
  };
}

// The sixteen 0x0GRB words of a printed "SetPalet=..." line.
function paletteWords(line) {
  const values = line.slice(line.indexOf('=') + 1).split(',');
  return values.length === 16 ? values.map((v) => parseInt(v, 16)) : undefined;
}

// `zrktool convert A.png B.png ... --format FORMAT`: a set of PNG pictures (`pictures`:
// [{ name, data }], names as the pictures' own, at most eight) against one palette, one IG,
// PCK or MAG image per picture (`format`: 'i_g', 'pck' or 'mag'). Options, as the command
// line's: `palette` a given palette, either the sixteen values of a SetPalet= line (a string)
// or a file { name, data } (.zrc, .mag or .png) with `files`, the files a script names (its
// MAG); `colors` (1..8), `keep` (['I=0xGRB', ...]), `dither` ('none', 'bayer2', 'bayer4',
// 'bayer8', 'fs' or 'fs=S'), `alphaThreshold` (the percentage 0..100 of --alpha-threshold),
// `x1` (MAG), and `preview: true` for the tool's preview of each picture beside its conversion
// in the palette that the set uses. `into` { name, data, files } puts the pictures into that
// script's set (convert --into), the files it names beside it; `repalette: true` gives the set
// the pictures' palette. Returns { status, error (warnings included), text (the lines for the
// script), setPalet, palette (the sixteen words), files ([{ name, data }], one per picture, in
// order), preview ({ width, height, rgba }), and with `into` script (the script's new bytes) }.
export async function convertSet(pictures, format, { palette, colors, keep = [], dither, alphaThreshold, x1, preview = false, into, repalette = false } = {}) {
  if (!Array.isArray(pictures)) throw new TypeError('pictures must be an array of { name, data }');
  if (!Array.isArray(keep)) throw new TypeError('keep must be an array of "I=0xGRB" strings');
  const given = pictures.map((p, i) => ({ name: toBytes(p?.name, (s) => utf8.encode(s), `pictures[${i}].name`), data: toData(p?.data, `pictures[${i}].data`) }));
  const args = ['convert', '--format', String(format)];
  // The palette's files and the set's lie beside the pictures, where the tool finds a script's
  // names. One that is also a picture (the same name and bytes) is given once.
  const extra = [];
  // Adds `file` ({ name, data } with `files`, the files it names) to the call's files, named
  // `what` in a refusal; returns its name's bytes.
  const beside = (file, what) => {
    const source = { name: toBytes(file?.name, (s) => utf8.encode(s), `${what}.name`), data: toData(file?.data, `${what}.data`) };
    if (!Array.isArray(file.files ?? [])) throw new TypeError(`${what}.files must be an array of { name, data }`);
    const named = (file.files ?? []).map((f, i) => ({ name: toBytes(f?.name, (s) => utf8.encode(s), `${what}.files[${i}].name`), data: toData(f?.data, `${what}.files[${i}].data`) }));
    for (const f of [source, ...named]) {
      const known = [...given, ...extra].find((g) => sameBytes(g.name, f.name));
      if (!known || !sameBytes(known.data, f.data)) extra.push(f);
    }
    return source.name;
  };
  if (palette !== undefined) args.push('--palette', typeof palette === 'string' ? palette : beside(palette, 'palette'));
  let scriptName;
  if (into !== undefined) {
    scriptName = utf8Decoder.decode(beside(into, 'into'));
    args.push('--into', scriptName);
    if (repalette) args.push('--repalette');
  }
  if (colors !== undefined) args.push('--colors', String(colors));
  for (const k of keep) args.push('--keep', String(k));
  if (dither !== undefined) args.push('--dither', String(dither));
  if (alphaThreshold !== undefined) args.push('--alpha-threshold', String(alphaThreshold));
  if (x1 !== undefined) args.push('--x1', String(x1));
  // The preview under a name that no given file has.
  const taken = new Set([...given, ...extra].map((f) => utf8Decoder.decode(f.name)));
  let previewName = 'preview.png';
  for (let n = 1; taken.has(previewName); n++) previewName = `preview-${n}.png`;
  if (preview) args.push('--preview', previewName);
  args.push('--', ...given.map((p) => p.name));
  const result = await zrktool({ files: [...given, ...extra], args });
  const text = utf8Decoder.decode(result.stdout);
  const lines = text.split('\n').filter((line) => line !== '');
  const setPalet = lines.find((line) => line.startsWith('SetPalet=')) ?? '';
  const outputs = lines.filter((line) => /^FileName\d+=/.test(line)).map((line) => line.slice(line.indexOf('=') + 1));
  const ok = result.status === 0;
  const png = ok && preview ? outputOf(result, previewName) : undefined;
  return {
    ...toolResult(result),
    text,
    setPalet,
    palette: ok ? paletteWords(setPalet) : undefined,
    files: ok ? outputs.map((name) => ({ name, data: outputOf(result, name) })) : [],
    preview: png ? await picture(png) : undefined,
    ...(scriptName !== undefined ? { script: ok ? outputOf(result, scriptName) : undefined } : {}),
  };
}

// `zrktool unpack`: a resource file back to a script and one image per pattern block
// (`format`: the images' preferred format, 'i_g', 'pck' or 'mag'; `utf8`: the script as
// UTF-8, for reading). The output folder is the file's name without its extension. Returns
// { status, error, text, folder, files }: what the command printed, the folder, and the files
// it wrote, named inside the folder.
export async function unpack(zrk, { name = 'file.zrk', format = 'pck', utf8: asUtf8 = false } = {}) {
  const stem = name.slice(name.lastIndexOf('/') + 1).replace(/\.[^.]*$/, '');
  const folder = stem === '' || stem === '.' || stem === '..' ? 'unpacked' : stem;
  const args = ['unpack', '-o', folder, '--format', format, ...(asUtf8 ? ['--utf8'] : []), '--', name];
  const result = await zrktool({ files: [{ name, data: toData(zrk, 'the resource file') }], args });
  const prefix = `${folder}/`;
  const files = result.files
    .map((f) => ({ name: utf8Decoder.decode(f.name), data: f.data }))
    .filter((f) => f.name.startsWith(prefix))
    .map((f) => ({ name: f.name.slice(prefix.length), data: f.data }));
  return { ...toolResult(result), text: utf8Decoder.decode(result.stdout), folder, files };
}

// `zrktool disk`: files on a PC-98 disk image (HDM, FDI, D88, HDI or NHD) and off it again.
// `action`: 'new', 'ls', 'put', 'get', 'rm', 'mkdir' or 'check'. `image`: { name, data } of an
// existing image, or { name } alone for a new one (`new`, or `put`, which makes it), the
// format from the name's extension unless `format` ('hdm', 'fdi', 'd88', 'hdi', 'nhd') gives
// it, `size` the new image's ('1232k', '1440k', '640k', '720k', or '40m' for a hard disk);
// `path`: a folder (or for get, rm and mkdir a name) on the disk; `partition`: a hard disk's
// partition; `files`: for put, the files to put ([{ name, data }], each under the DOS name
// its name gives); `names`: for get, rm and mkdir, the names on the disk; `to`: put's folder;
// `force`: replace what exists. Returns { status, error, text, image, files }: the exit
// status, the error stream, what the command printed, the image's new bytes when the command
// wrote it, and for get the files taken off the disk as { name, data }.
export async function disk(action, { image, path, partition, files = [], names = [], to, format, size, force = false } = {}) {
  if (!['new', 'ls', 'put', 'get', 'rm', 'mkdir', 'check'].includes(action)) throw new TypeError(`unknown disk action ${action}`);
  if (typeof image?.name !== 'string' || image.name === '') throw new TypeError('image must be { name, data }');
  if (!Array.isArray(files) || !Array.isArray(names)) throw new TypeError('files and names must be arrays');
  // The image and the files by their names without folders, as the command line shows them
  // (a file named like the image, or two files of one name, are refused as given twice).
  const imageName = image.name.replace(/^.*[/\\]/, '');
  const given = image.data === undefined ? [] : [{ name: imageName, data: toData(image.data, 'image.data') }];
  const put = files.map((f, i) => ({ name: String(f?.name ?? '').replace(/^.*[/\\]/, ''), data: toData(f?.data, `files[${i}].data`) }));
  const args = ['disk', action];
  if (format !== undefined) args.push('--format', String(format));
  if (size !== undefined) args.push('--size', String(size));
  if (partition !== undefined) args.push('--partition', String(partition));
  if (to !== undefined) args.push('--to', String(to));
  if (force) args.push('--force');
  // get writes into a folder of a name other than the image's, the one file it is given.
  const folder = imageName === 'got' ? 'got-files' : 'got';
  if (action === 'get') args.push('-o', folder);
  args.push('--', path ? `${imageName}:${path}` : imageName);
  args.push(...(action === 'put' ? put.map((f) => f.name) : names.map(String)));
  const result = await zrktool({ files: [...given, ...put], args });
  const written = result.files.map((f) => ({ name: utf8Decoder.decode(f.name), data: f.data }));
  return {
    ...toolResult(result),
    text: utf8Decoder.decode(result.stdout),
    image: written.find((f) => f.name === imageName)?.data,
    files: written.filter((f) => f.name.startsWith(`${folder}/`)).map((f) => ({ name: f.name.slice(folder.length + 1), data: f.data })),
  };
}
