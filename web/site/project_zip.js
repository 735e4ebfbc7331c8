// The project as a .zip: every file of the set at its path, the resource file last compiled
// beside its script, and a small record of the script chosen and the seed. Opening such a
// zip (or any zip of a script and its images) gives the set back.
import { Inflate, deflateSync, strFromU8, strToU8 } from './vendor/fflate/browser.js';
import { decodeCp932, maxRequestBytes } from './zrkmake.js';
import { baseName, folderOf, isScriptPath, pathProblem } from './project.js';

// The record of the script and the seed, a file of the zip that is not one of the set.
export const recordName = 'zrkmake-project.json';
const recordFormat = 'zrkmake project 1';

// The name the compile gives the resource file of `script`: its name with .zrk, beside it.
export const outputPath = (script) => folderOf(script) + baseName(script).replace(/\.[^.]*$/, '') + '.zrk';

// The download's name: the script's, or "project".
export function zipName(project) {
  const script = project.scriptPath;
  return `${script ? baseName(script).replace(/\.[^.]*$/, '') || 'project' : 'project'}.zip`;
}

// CRC-32 (the zip's polynomial 0xEDB88320) of `data`.
let crcTable = null;
export function crc32(data) {
  if (!crcTable) {
    crcTable = new Int32Array(256);
    for (let n = 0; n < 256; n++) {
      let c = n;
      for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      crcTable[n] = c;
    }
  }
  let crc = -1;
  for (let i = 0; i < data.length; i++) crc = crcTable[(crc ^ data[i]) & 0xff] ^ (crc >>> 8);
  return (crc ^ -1) >>> 0;
}

// A zip of `entries` ([name, bytes] in order), each deflated, its name in UTF-8 (and marked
// so where it is not ASCII), dated 1980-01-01 00:00, so that one list gives one zip.
function writeZip(entries) {
  const parts = [];
  const central = [];
  let at = 0;
  const header = (size) => {
    const bytes = new Uint8Array(size);
    return { bytes, view: new DataView(bytes.buffer) };
  };
  for (const [name, data] of entries) {
    const nameBytes = strToU8(name);
    const flags = /^[\x00-\x7f]*$/.test(name) ? 0 : 0x800;
    const packed = deflateSync(data, { level: 9 });
    const stored = packed.length >= data.length;
    const body = stored ? data : packed;
    const crc = crc32(data);
    const local = header(30);
    local.view.setUint32(0, 0x04034b50, true);
    local.view.setUint16(4, 20, true);
    local.view.setUint16(6, flags, true);
    local.view.setUint16(8, stored ? 0 : 8, true);
    local.view.setUint16(12, 0x21, true);
    local.view.setUint32(14, crc, true);
    local.view.setUint32(18, body.length, true);
    local.view.setUint32(22, data.length, true);
    local.view.setUint16(26, nameBytes.length, true);
    const entry = header(46);
    entry.view.setUint32(0, 0x02014b50, true);
    entry.view.setUint16(4, 20, true);
    entry.bytes.set(local.bytes.subarray(4, 30), 6);
    entry.view.setUint32(42, at, true);
    central.push(entry.bytes, nameBytes);
    parts.push(local.bytes, nameBytes, body);
    at += 30 + nameBytes.length + body.length;
  }
  const centralSize = central.reduce((n, b) => n + b.length, 0);
  const end = header(22);
  end.view.setUint32(0, 0x06054b50, true);
  end.view.setUint16(8, entries.length, true);
  end.view.setUint16(10, entries.length, true);
  end.view.setUint32(12, centralSize, true);
  end.view.setUint32(16, at, true);
  const out = new Uint8Array(at + centralSize + 22);
  [...parts, ...central, end.bytes].reduce((offset, b) => (out.set(b, offset), offset + b.length), 0);
  return out;
}

// The zip of `project`; `zrk` ({ name, data }, the name a path of the set) is added unless
// the set holds a file of that name. Entries carry a fixed time, so that the same set
// gives the same bytes.
export function projectZip(project, { zrk } = {}) {
  const entries = new Map();
  for (const f of project.files) entries.set(f.path, f.data);
  if (zrk && !entries.has(zrk.name)) entries.set(zrk.name, zrk.data);
  if (!entries.has(recordName)) {
    const record = { format: recordFormat, script: project.scriptPath, seed: project.seed };
    entries.set(recordName, strToU8(`${JSON.stringify(record)}\n`));
  }
  return writeZip([...entries]);
}

class ZipRefusal extends Error {}

// The entries of the zip `data` as its central directory lists them: [{ name, method,
// flags, crc, size, packedSize, at (of the local header) }].
function zipDirectory(data) {
  const view = new DataView(data.buffer, data.byteOffset, data.byteLength);
  let end = -1;
  for (let i = data.length - 22; i >= Math.max(0, data.length - 22 - 0xffff); i--) {
    if (view.getUint32(i, true) === 0x06054b50) {
      end = i;
      break;
    }
  }
  if (end < 0) throw new Error('no end of the central directory');
  const count = view.getUint16(end + 10, true);
  let at = view.getUint32(end + 16, true);
  if (count === 0xffff || at === 0xffffffff) throw new ZipRefusal('the zip is in the ZIP64 form, which this page does not read');
  const list = [];
  for (let n = 0; n < count; n++) {
    if (at + 46 > data.length || view.getUint32(at, true) !== 0x02014b50) throw new Error('the central directory is cut short');
    const nameLength = view.getUint16(at + 28, true);
    const skip = nameLength + view.getUint16(at + 30, true) + view.getUint16(at + 32, true);
    if (at + 46 + skip > data.length) throw new Error('the central directory is cut short');
    list.push({
      nameBytes: data.subarray(at + 46, at + 46 + nameLength),
      flags: view.getUint16(at + 8, true),
      method: view.getUint16(at + 10, true),
      crc: view.getUint32(at + 16, true),
      packedSize: view.getUint32(at + 20, true),
      size: view.getUint32(at + 24, true),
      at: view.getUint32(at + 42, true),
    });
    at += 46 + skip;
  }
  return { list, view };
}

// The bytes of one entry, checked against the size and the CRC the zip gives for it.
function entryData(data, view, entry) {
  const { name, at } = entry;
  if (at + 30 > data.length || view.getUint32(at, true) !== 0x04034b50) throw new ZipRefusal(`the zip's entry ${name} is damaged (no local header)`);
  const start = at + 30 + view.getUint16(at + 26, true) + view.getUint16(at + 28, true);
  if (start + entry.packedSize > data.length) throw new ZipRefusal(`the zip's entry ${name} is cut short`);
  const packed = data.subarray(start, start + entry.packedSize);
  let out;
  if (entry.method === 0) {
    out = packed.slice();
  } else {
    out = new Uint8Array(entry.size);
    let filled = 0;
    const inflater = new Inflate((chunk) => {
      if (chunk.length > entry.size - filled) throw new ZipRefusal(`the zip's entry ${name} inflates past the ${entry.size} bytes the zip gives for it`);
      out.set(chunk, filled);
      filled += chunk.length;
    });
    try {
      inflater.push(packed, true);
    } catch (error) {
      if (error instanceof ZipRefusal) throw error;
      throw new ZipRefusal(`the zip's entry ${name} is damaged (${error?.message ?? error})`);
    }
    if (filled !== entry.size) throw new ZipRefusal(`the zip's entry ${name} holds ${filled} bytes, not the ${entry.size} the zip gives for it`);
  }
  if (out.length !== entry.size) throw new ZipRefusal(`the zip's entry ${name} holds ${out.length} bytes, not the ${entry.size} the zip gives for it`);
  if (crc32(out) !== entry.crc) throw new ZipRefusal(`the zip's entry ${name} is damaged: its CRC does not match`);
  return out;
}

// The set held in the zip `data`: { files, scriptPath, seed, zrk } (seed undefined when the
// zip does not say; zrk the resource file of the script, not a file of the set). Throws an
// Error that says why for data that are no zip, a path that leads out of the zip's folder,
// more bytes than one compile can take, a name given twice, an entry that is damaged
// (its CRC) or inflates to another size than the zip gives, a name the set cannot hold and
// a zip with no script. Names that the zip does not mark as UTF-8 are read as Shift-JIS.
export function readProjectZip(data) {
  const utf8Name = new TextDecoder();
  let directory;
  try {
    directory = zipDirectory(data);
  } catch (error) {
    if (error instanceof ZipRefusal) throw new Error(error.message);
    throw new Error(`not a zip file (${error?.message ?? error})`);
  }
  const { list, view } = directory;
  const wanted = [];
  const seen = new Set();
  let total = 0;
  for (const entry of list) {
    const name = entry.flags & 0x800 ? utf8Name.decode(entry.nameBytes) : decodeCp932(entry.nameBytes);
    const parts = name.split(/[/\\]/);
    if (/^([/\\]|[A-Za-z]:)/.test(name) || parts.includes('..')) throw new Error(`the zip holds ${name}, a path outside its folder`);
    if (name.endsWith('/') || name.endsWith('\\')) continue;
    if (seen.has(name)) throw new Error(`the zip holds ${name} twice`);
    seen.add(name);
    if (entry.flags & 1) throw new Error(`the zip's entry ${name} is encrypted, which this page does not read`);
    if (entry.method !== 0 && entry.method !== 8) throw new Error(`the zip's entry ${name} is packed by method ${entry.method}, which this page does not read`);
    total += entry.size;
    if (total > maxRequestBytes) throw new Error(`the zip's files come to more than the ${maxRequestBytes} bytes that one compile can take`);
    wanted.push({ ...entry, name });
  }
  const entries = new Map();
  for (const entry of wanted) {
    try {
      entries.set(entry.name, entryData(data, view, entry));
    } catch (error) {
      throw new Error(error instanceof ZipRefusal ? error.message : `the zip's entry ${entry.name} is damaged (${error?.message ?? error})`);
    }
  }
  let record;
  if (entries.has(recordName)) {
    try {
      const parsed = JSON.parse(strFromU8(entries.get(recordName)));
      if (parsed?.format === recordFormat) record = parsed;
    } catch {}
    if (record) entries.delete(recordName);
  }
  const paths = [...entries.keys()].sort();
  for (const path of paths) {
    const problem = pathProblem(path);
    if (problem) throw new Error(`the zip holds ${path}: ${problem}`);
  }
  const scripts = paths.filter(isScriptPath);
  if (scripts.length === 0) throw new Error('the zip holds no script (.zrc)');
  const scriptPath = scripts.includes(record?.script) ? record.script : scripts[0];
  const seed = typeof record?.seed === 'string' && /^[0-9]+$/.test(record.seed) ? record.seed : undefined;
  const zrkPath = outputPath(scriptPath);
  const zrk = entries.has(zrkPath) ? { name: zrkPath, data: entries.get(zrkPath) } : undefined;
  const files = paths.filter((p) => p !== zrkPath).map((path) => ({ path, data: entries.get(path) }));
  return { files, scriptPath, seed, zrk };
}
