// The working set of the page: the files the user added (the script among them), which
// script is edited and the seed the compiles use. Kept in IndexedDB, one record per file and
// one for the rest, so that an edit of the script writes the script alone.
//
//   const project = await Project.open();
//   project.addEventListener('change', (e) => redraw(e.detail.what));
//   const { files, args, cwd, env } = project.compileInput();
import { message, t } from './i18n.js';
import { encodeCp932, maxRequestBytes } from './zrkmake.js';

// The paths compare as JavaScript strings do (UTF-16 code units), the order the list shows.
const byPath = (a, b) => (a.path < b.path ? -1 : a.path > b.path ? 1 : 0);

export const isScriptPath = (path) => /\.zrc$/i.test(path);

// Why the browser did not read a file the visitor gave (File.arrayBuffer(), a folder's
// entries), in the page's words: a DOMException's name says what happened, and its own
// message, in the browser's language and words, is left out; the name stays, after our text,
// where the page has no words for it. Another error (the page's own) keeps its message.
const readRefusals = {
  NotFoundError: () => message('the file is no longer there (moved or deleted since it was picked)'),
  NotReadableError: () => message('the browser could not read the file'),
  SecurityError: () => message('the browser does not let the page read it'),
  NotAllowedError: () => message('the browser does not let the page read it'),
  AbortError: () => message('the reading was stopped'),
};
export function reasonOf(error) {
  const known = readRefusals[error?.name];
  if (known) return known();
  if (error instanceof DOMException) return message('the browser did not read it ({name})', { name: error.name });
  return String(error?.message ?? error);
}

// Why the browser's storage (IndexedDB) did not take the set, in the page's words, as
// reasonOf() says it for reading.
const storeRefusals = {
  QuotaExceededError: () => message('the browser\'s storage for this page is full'),
  SecurityError: () => message('the browser does not let this page store anything (a private window, say)'),
  InvalidStateError: () => message('the browser closed the page\'s storage'),
  AbortError: () => message('the browser stopped the storing'),
};
export function storingReason(error) {
  const known = storeRefusals[error?.name];
  if (known) return known();
  return message('the browser\'s storage refused it ({name})', { name: error?.name ?? 'Error' });
}

export const baseName = (path) => path.slice(path.lastIndexOf('/') + 1);
export const folderOf = (path) => path.slice(0, path.lastIndexOf('/') + 1);

// The folder names of a CP932 path as the compile resolves it: '/' and '\' separate folders,
// except a '\' that is the second byte of a two-byte character.
export function cp932Parts(bytes) {
  const parts = [];
  let part = [];
  for (let i = 0; i < bytes.length; i++) {
    const c = bytes[i];
    if (((c >= 0x81 && c <= 0x9f) || (c >= 0xe0 && c <= 0xfc)) && i + 1 < bytes.length) {
      part.push(c, bytes[++i]);
    } else if (c === 0x2f || c === 0x5c) {
      parts.push(part);
      part = [];
    } else {
      part.push(c);
    }
  }
  parts.push(part);
  return parts.map((p) => String.fromCharCode(...p));
}

// Why `path` cannot be a file of the set, or null: it must have a Shift-JIS code and be a
// plain path from the set's top folder, each folder named, no "." or "..".
export function pathProblem(path) {
  if (typeof path !== 'string' || path === '') return t('the name is empty');
  let bytes;
  try {
    bytes = encodeCp932(path);
  } catch {
    return t('the name has no Shift-JIS code');
  }
  const parts = cp932Parts(bytes);
  if (parts[0] === '') return t('the name begins with a folder separator');
  if (parts.some((p) => p === '')) return t('the name has an empty folder name');
  if (parts.some((p) => p === '.' || p === '..')) return t('the name holds "." or ".."');
  return null;
}

// The key that two paths share when the compile takes them for the same file.
export const resolvedKey = (path) => cp932Parts(encodeCp932(path)).join('/');

function toData(data, path) {
  if (data instanceof Uint8Array) return data.slice();
  if (ArrayBuffer.isView(data)) return new Uint8Array(data.buffer, data.byteOffset, data.byteLength).slice();
  if (data instanceof ArrayBuffer) return new Uint8Array(data.slice(0));
  throw new TypeError(`${path}: the data must be a Uint8Array`);
}

// Why a file of `size` bytes cannot be in a set whose files come to `total` bytes with it:
// one compile takes at most maxRequestBytes in all.
function sizeProblem(size, total) {
  if (size > maxRequestBytes) return t('the file is {size} bytes, more than the {limit} bytes that one compile can take', { size, limit: maxRequestBytes });
  if (total > maxRequestBytes) return t('with it the files come to {total} bytes, more than the {limit} bytes that one compile can take', { total, limit: maxRequestBytes });
  return null;
}

// The folder keys above a resolved key ('a/b/c' gives 'a' and 'a/b').
function foldersOf(key) {
  const folders = [];
  for (let at = key.indexOf('/'); at >= 0; at = key.indexOf('/', at + 1)) folders.push(key.slice(0, at));
  return folders;
}

const seedPattern = /^[0-9]+$/;
const defaultSeed = '1';

// A new seed other than `old`: the compile takes the low 16 bits of the value.
function randomSeed(old) {
  const word = new Uint16Array(1);
  do globalThis.crypto.getRandomValues(word);
  while (String(word[0]) === old);
  return String(word[0]);
}

// The stores of the database: 'files' (key: the path, value: the bytes) and 'meta' (key
// 'project', value { scriptPath, seed }).
const dbVersion = 1;

function request(req) {
  return new Promise((resolve, reject) => {
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error);
  });
}

function done(tx) {
  return new Promise((resolve, reject) => {
    tx.oncomplete = () => resolve();
    tx.onerror = () => reject(tx.error);
    tx.onabort = () => reject(tx.error ?? new DOMException('the transaction was aborted', 'AbortError'));
  });
}

async function openDatabase(db, name) {
  const req = db.open(name, dbVersion);
  req.onupgradeneeded = () => {
    const base = req.result;
    if (!base.objectStoreNames.contains('files')) base.createObjectStore('files');
    if (!base.objectStoreNames.contains('meta')) base.createObjectStore('meta');
  };
  return request(req);
}

// How long changes gather before they are written together (the editor puts the script on
// every edit). A page that goes away writes at once.
const defaultWriteDelay = 250;

// A page that goes away cannot wait for its database writes, and a reload may start before
// they are done: what is not yet stored is also put, synchronously, in a journal (Web
// Storage, under the database's name), which the next open takes over and then deletes.
const toBinary = (data) => {
  let text = '';
  for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode(...data.subarray(i, i + 0x8000));
  return btoa(text);
};
const fromBinary = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));

export class Project extends EventTarget {
  #files = new Map(); // path -> { path, data, name (CP932 bytes), key }
  // The resolved keys of the files (key -> path) and of the folders above them (key -> how
  // many files lie below), so that a name is checked against the set without a pass over it.
  #keys = new Map();
  #folders = new Map();
  // The bytes of every file together.
  #total = 0;
  // The text of each script whose editor holds a character that it cannot be stored in:
  // path -> text, kept with the meta record.
  #drafts = new Map();
  // How many writes the stored set has had, by any page, as this page last read or wrote
  // it; the number when it last read the set, and who this page is in the meta record. A
  // write that finds the set written since by another page would mix the two.
  #version = 0;
  #loaded = 0;
  #writer = String(Math.random()).slice(2);
  #channel = null;
  #chosenScript = null;
  #seed = defaultSeed;
  #db = null;
  // What the next write holds: the paths put, the paths deleted, whether the whole store
  // is cleared first, whether the meta record changed.
  #pending = { put: new Set(), deleted: new Set(), clear: false, meta: false };
  #timer = null;
  #writeDelay = defaultWriteDelay;
  #writing = Promise.resolve();
  #onLeave = null;
  // The writes made and not yet done: { clear, deleted: [path], put: [[path, data]], meta }.
  #batches = new Set();
  #journal = null; // { storage, key }
  #name = '';

  // The stored set, or an empty one; with db null (or when the database cannot be opened,
  // `storageError` then says why) the set lives in memory only.
  // `journal`: the Web Storage for what a page leaving has not yet stored (none: no journal);
  // `writeDelay`: how long changes gather before they are written (ms).
  static async open({ db = globalThis.indexedDB, name = 'zrkmake-project', journal = globalThis.localStorage, writeDelay = defaultWriteDelay } = {}) {
    const project = new Project();
    project.#writeDelay = writeDelay;
    project.#name = name;
    if (!db) return project;
    try {
      project.#db = await openDatabase(db, name);
      if (journal) project.#journal = { storage: journal, key: `${name} journal` };
      await project.#load();
    } catch (error) {
      project.#db = null;
      project.storageError = error;
      return project;
    }
    // A page that is hidden may be closed without another event; one that goes writes now.
    project.#onLeave = (event) => {
      if (event.type === 'pagehide' || globalThis.document?.visibilityState === 'hidden') project.#leave();
    };
    globalThis.addEventListener?.('pagehide', project.#onLeave);
    globalThis.document?.addEventListener?.('visibilitychange', project.#onLeave);
    // Other tabs of the page say when they have stored a change.
    if (typeof globalThis.BroadcastChannel === 'function') {
      project.#channel = new BroadcastChannel(`${name} changes`);
      project.#channel.onmessage = (event) => project.#heard(event.data);
    }
    return project;
  }

  // Another tab stored version `version`: this page takes that set when it has nothing of
  // its own to write; otherwise its next write finds the other version and says so.
  async #heard(news) {
    if (!this.#db || typeof news?.version !== 'number' || news.version <= this.#version) return;
    // The page puts what it holds and the set does not yet (an editor's text) first.
    this.dispatchEvent(new Event('incoming'));
    if (this.#busy()) {
      this.flush();
      return;
    }
    await this.#reload({ note: message('another tab changed the project: this is its set now') });
  }

  #busy() {
    const p = this.#pending;
    return this.#batches.size > 0 || p.clear || p.meta || p.put.size > 0 || p.deleted.size > 0;
  }

  // The stored set in place of this page's, with `note` (and, where this page's own change
  // was not stored, its set as `previous`, for the page to offer back).
  async #reload({ note, previous }) {
    const tx = this.#db.transaction(['files', 'meta'], 'readonly');
    const [paths, datas, meta] = await Promise.all([
      request(tx.objectStore('files').getAllKeys()),
      request(tx.objectStore('files').getAll()),
      request(tx.objectStore('meta').get('project')),
    ]);
    if (this.#busy() && previous === undefined) return;
    this.#clearFiles();
    paths.forEach((path, i) => {
      if (pathProblem(path) === null && datas[i] instanceof Uint8Array) this.#store(path, datas[i]);
    });
    this.#chosenScript = null;
    this.#seed = defaultSeed;
    this.#drafts = new Map();
    this.#applyMeta(meta);
    this.#pending = { put: new Set(), deleted: new Set(), clear: false, meta: false };
    const detail = { what: 'all', note, from: 'another tab' };
    if (previous) detail.previous = previous;
    this.dispatchEvent(new CustomEvent('change', { detail }));
  }

  async #load() {
    const tx = this.#db.transaction(['files', 'meta'], 'readonly');
    const files = tx.objectStore('files');
    const [paths, datas, meta] = await Promise.all([
      request(files.getAllKeys()),
      request(files.getAll()),
      request(tx.objectStore('meta').get('project')),
    ]);
    paths.forEach((path, i) => {
      if (pathProblem(path) === null && datas[i] instanceof Uint8Array) this.#store(path, datas[i]);
    });
    this.#applyMeta(meta);
    this.#takeJournal();
  }

  #applyMeta(meta) {
    if (meta && typeof meta.seed === 'string' && seedPattern.test(meta.seed)) this.#seed = meta.seed;
    if (meta && typeof meta.scriptPath === 'string' && this.#files.has(meta.scriptPath)) this.#chosenScript = meta.scriptPath;
    if (meta && Number.isSafeInteger(meta.version)) this.#version = this.#loaded = meta.version;
    for (const [path, text] of Array.isArray(meta?.drafts) ? meta.drafts : []) {
      if (typeof text === 'string' && this.#files.has(path)) this.#drafts.set(path, text);
    }
  }

  // The writes that a page left in the journal, over what the database holds; then all of
  // it is written again, and the journal goes once that is done. A journal that cannot be
  // read is dropped, the database's set kept.
  #takeJournal() {
    if (!this.#journal) return;
    const files = [...this.#files.values()];
    const chosen = this.#chosenScript;
    const seed = this.#seed;
    const drafts = this.#drafts;
    try {
      const batches = JSON.parse(this.#journal.storage.getItem(this.#journal.key) ?? 'null');
      if (batches === null) return;
      for (const batch of batches) {
        if (batch.clear) this.#clearFiles();
        for (const path of batch.deleted) this.#delete(path);
        for (const [path, data] of batch.put) {
          if (pathProblem(path) === null) this.#store(path, fromBinary(data));
        }
        if (batch.meta) {
          this.#chosenScript = null;
          this.#drafts = new Map();
          this.#applyMeta(batch.meta);
        }
      }
    } catch {
      this.#clearFiles();
      for (const f of files) this.#store(f.path, f.data);
      this.#chosenScript = chosen;
      this.#seed = seed;
      this.#drafts = drafts;
      this.#journal.storage.removeItem(this.#journal.key);
      return;
    }
    this.#pending = { put: new Set(this.#files.keys()), deleted: new Set(), clear: true, meta: true };
    this.flush();
  }

  // The page is going: the writes not yet done go to the journal as well.
  #leave() {
    this.flush();
    if (!this.#journal || this.#batches.size === 0) return;
    const batches = [...this.#batches].map((b) => ({ ...b, put: b.put.map(([path, data]) => [path, toBinary(data)]) }));
    try {
      this.#journal.storage.setItem(this.#journal.key, JSON.stringify(batches));
    } catch (error) {
      // Over the storage's quota: the database writes may still be done in time.
      this.#failed(error);
    }
  }

  // A write that was not done: said (a 'storage' event, `storageError`), never passed over.
  #failed(error) {
    this.storageError = error;
    this.dispatchEvent(new CustomEvent('storage', { detail: { error } }));
  }

  // [{ path, data }] sorted by path.
  get files() {
    return [...this.#files.values()].sort(byPath).map(({ path, data }) => ({ path, data }));
  }

  // The script being edited: the one chosen, else the first .zrc by path; null when none.
  get scriptPath() {
    if (this.#chosenScript !== null && this.#files.has(this.#chosenScript)) return this.#chosenScript;
    let first = null;
    for (const path of this.#files.keys()) {
      if (isScriptPath(path) && (first === null || path < first)) first = path;
    }
    return first;
  }

  // The whole set as replace() takes it back: { files, scriptPath, seed }.
  snapshot() {
    return { files: this.files, scriptPath: this.#chosenScript, seed: this.#seed };
  }

  // The text of the script `path` that could not be stored as bytes (a character Shift-JIS
  // lacks), or undefined.
  draftOf(path) {
    return this.#drafts.get(path);
  }

  // Keeps `text` as what the editor holds of the script `path` until its bytes are put.
  setDraft(path, text) {
    if (!this.#files.has(path)) throw new Error(`there is no file ${path}`);
    if (this.#drafts.get(path) === text) return;
    this.#drafts.set(path, String(text));
    this.#changedQuietly();
  }

  get seed() {
    return this.#seed;
  }

  file(path) {
    const entry = this.#files.get(path);
    return entry ? { path: entry.path, data: entry.data } : undefined;
  }

  // Adds or replaces one file; throws for a name the set cannot hold.
  put(path, data) {
    const problem = this.#refusal(path);
    if (problem) throw new RangeError(`${path}: ${problem}`);
    const bytes = toData(data, path);
    const tooBig = this.#sizeProblem(path, bytes);
    if (tooBig) throw new RangeError(`${path}: ${tooBig}`);
    this.#store(path, bytes);
    const meta = this.#drafts.delete(path);
    this.#changed('files', { put: [path], meta });
  }

  // Adds the files of `list` ([{ path, data }]); one of a name in the set replaces it.
  // Returns { replaced: [path], refused: [{ path, reason }] }.
  add(list) {
    const replaced = [];
    const refused = [];
    const added = new Set();
    let meta = false;
    for (const item of list) {
      const path = item?.path;
      const problem = this.#refusal(path);
      if (problem) {
        refused.push({ path: String(path), reason: problem });
        continue;
      }
      let data;
      try {
        data = toData(item.data, path);
      } catch (error) {
        refused.push({ path, reason: error.message });
        continue;
      }
      const tooBig = this.#sizeProblem(path, data);
      if (tooBig) {
        refused.push({ path, reason: tooBig });
        continue;
      }
      if (this.#files.has(path) && !added.has(path)) replaced.push(path);
      this.#store(path, data);
      added.add(path);
      if (this.#drafts.delete(path)) meta = true;
    }
    if (added.size > 0) {
      const note = replaced.length > 0 ? t('replaced {names}', { names: replaced.join(', ') }) : undefined;
      this.#changed('files', { put: [...added], meta }, note);
    }
    return { replaced, refused };
  }

  remove(path) {
    if (!this.#files.has(path)) return;
    this.#delete(path);
    if (this.#chosenScript === path) this.#chosenScript = null;
    this.#drafts.delete(path);
    this.#changed('files', { deleted: [path], meta: true });
  }

  // Gives the file `from` the name `to`; refuses a name that is taken, empty or unusable.
  rename(from, to) {
    const entry = this.#files.get(from);
    if (!entry) throw new Error(`there is no file ${from}`);
    if (to === from) return;
    if (typeof to !== 'string' || to === '') throw new Error(`${from} cannot be renamed to an empty name`);
    if (this.#files.has(to)) throw new Error(`${from} cannot be renamed to ${to}: that name is taken`);
    this.#delete(from);
    const problem = this.#refusal(to);
    if (problem) {
      this.#store(from, entry.data);
      throw new Error(`${from} cannot be renamed to ${to}: ${problem}`);
    }
    this.#store(to, entry.data);
    if (this.#chosenScript === from) this.#chosenScript = to;
    if (this.#drafts.has(from)) {
      this.#drafts.set(to, this.#drafts.get(from));
      this.#drafts.delete(from);
    }
    this.#changed('files', { put: [to], deleted: [from], meta: true }, t('renamed {path} to {name}', { path: from, name: to }));
  }

  setScript(path) {
    if (!this.#files.has(path)) throw new Error(`there is no file ${path}`);
    if (!isScriptPath(path)) throw new Error(`${path} is not a script (.zrc)`);
    this.#chosenScript = path;
    this.#changed('script', { meta: true });
  }

  setSeed(seed) {
    const text = String(seed);
    if (!seedPattern.test(text)) throw new RangeError(`the seed must be a number of decimal digits, not "${text}"`);
    if (text === this.#seed) return;
    this.#seed = text;
    this.#changed('seed', { meta: true });
  }

  newSeed() {
    this.#seed = randomSeed(this.#seed);
    this.#changed('seed', { meta: true });
    return this.#seed;
  }

  // The whole set at once. Throws, changing nothing, when a file cannot be held, two have
  // one name, the script is not one of them or the seed is not digits.
  replace({ files = [], scriptPath = null, seed = this.#seed } = {}) {
    const taken = new Map();
    const folders = new Map();
    const kept = [];
    let total = 0;
    for (const item of files) {
      const problem = pathProblem(item?.path);
      if (problem) throw new RangeError(`${item?.path}: ${problem}`);
      const key = resolvedKey(item.path);
      if (taken.has(key)) throw new RangeError(`${item.path}: the set already holds ${taken.get(key)}`);
      taken.set(key, item.path);
      for (const folder of foldersOf(key)) if (!folders.has(folder)) folders.set(folder, item.path);
      const data = toData(item.data, item.path);
      total += data.length;
      const tooBig = sizeProblem(data.length, total);
      if (tooBig) throw new RangeError(`${item.path}: ${tooBig}`);
      kept.push({ path: item.path, data, key });
    }
    for (const { path, key } of kept) {
      if (folders.has(key)) throw new RangeError(`${path}: it is the folder of ${folders.get(key)}, in the set`);
    }
    if (scriptPath !== null && !kept.some((f) => f.path === scriptPath)) throw new RangeError(`the script ${scriptPath} is not in the set`);
    const text = String(seed);
    if (!seedPattern.test(text)) throw new RangeError(`the seed must be a number of decimal digits, not "${text}"`);
    this.#clearFiles();
    for (const f of kept) this.#store(f.path, f.data);
    this.#chosenScript = scriptPath;
    this.#seed = text;
    this.#drafts = new Map();
    this.#changed('all', { clear: true, put: kept.map((f) => f.path), meta: true });
  }

  // The arguments of zrkmake.js compile() (and check(), with `script`) for the script: every
  // file under its CP932 name, run in the script's folder as one runs zrkmake there.
  compileInput() {
    const script = this.scriptPath;
    if (script === null) throw new Error('the set has no script (.zrc)');
    return {
      files: [...this.#files.values()].sort(byPath).map((f) => ({ name: f.name, data: f.data })),
      args: [encodeCp932(baseName(script))],
      cwd: encodeCp932(folderOf(script)),
      env: { SOURCE_DATE_EPOCH: this.#seed },
    };
  }

  // Writes what has changed now; resolves when it is stored. A write that fails is said
  // (a 'storage' event) and its changes wait for the next one.
  flush() {
    if (this.#timer !== null) {
      clearTimeout(this.#timer);
      this.#timer = null;
    }
    const p = this.#pending;
    if (!this.#db || (!p.clear && !p.meta && p.put.size === 0 && p.deleted.size === 0)) return this.#writing;
    this.#pending = { put: new Set(), deleted: new Set(), clear: false, meta: false };
    const batch = {
      clear: p.clear,
      deleted: [...p.deleted],
      put: [...p.put].filter((path) => this.#files.has(path)).map((path) => [path, this.#files.get(path).data]),
      meta: { scriptPath: this.#chosenScript, seed: this.#seed, drafts: [...this.#drafts] },
    };
    this.#batches.add(batch);
    // The transaction is made now, in the order of the changes. It first reads the stored
    // version: one that another tab has moved on means this page's set is not the stored one,
    // and writing over it would mix the two.
    const tx = this.#db.transaction(['files', 'meta'], 'readwrite');
    const metaStore = tx.objectStore('meta');
    let conflict = false;
    let refusal = null;
    let version = 0;
    const read = metaStore.get('project');
    read.onsuccess = () => {
      const stored = read.result;
      const storedVersion = Number.isSafeInteger(stored?.version) ? stored.version : 0;
      if (stored?.writer !== this.#writer && storedVersion !== this.#loaded) {
        conflict = true;
        tx.abort();
        return;
      }
      version = storedVersion + 1;
      try {
        const files = tx.objectStore('files');
        if (batch.clear) files.clear();
        for (const path of batch.deleted) files.delete(path);
        for (const [path, data] of batch.put) files.put(data, path);
        metaStore.put({ ...batch.meta, version, writer: this.#writer }, 'project');
        tx.commit?.();
      } catch (error) {
        // A request refused at once (the storage full, data it cannot hold): nothing of
        // the batch is written.
        refusal = error;
        tx.abort();
      }
    };
    const written = done(tx).then(() => {
      this.#batches.delete(batch);
      this.#version = Math.max(this.#version, version);
      if (this.storageError) {
        this.storageError = undefined;
        this.dispatchEvent(new CustomEvent('storage', { detail: { error: null } }));
      }
      this.#channel?.postMessage({ version });
      if (!this.#busy() && this.#journal) this.#journal.storage.removeItem(this.#journal.key);
    }, async (error) => {
      this.#batches.delete(batch);
      if (conflict) {
        // The other tab's set is taken, and this page's, with the change not stored, is
        // offered back.
        if (this.#batches.size > 0) return;
        const previous = this.snapshot();
        this.#pending = { put: new Set(), deleted: new Set(), clear: false, meta: false };
        await this.#reload({ note: message('another tab changed the project: this is its set now, and the change made here was not kept'), previous });
        return;
      }
      // Not stored (the storage full, say): the changes go again with the next write.
      const q = this.#pending;
      if (batch.clear) {
        q.clear = true;
        for (const path of this.#files.keys()) if (!q.deleted.has(path)) q.put.add(path);
      }
      for (const path of batch.deleted) if (!q.put.has(path)) q.deleted.add(path);
      for (const [path] of batch.put) if (!q.deleted.has(path)) q.put.add(path);
      q.meta = true;
      this.#failed(refusal ?? error);
    });
    this.#writing = this.#writing.then(() => written).catch(() => {});
    return this.#writing;
  }

  // Stops storing (after writing what is pending) and closes the database.
  async close() {
    await this.flush();
    globalThis.removeEventListener?.('pagehide', this.#onLeave);
    globalThis.document?.removeEventListener?.('visibilitychange', this.#onLeave);
    this.#channel?.close();
    this.#channel = null;
    this.#db?.close();
    this.#db = null;
  }

  // Why `path` cannot be added to the set as it is (a name of its own replaces its file).
  #refusal(path) {
    const problem = pathProblem(path);
    if (problem) return problem;
    const key = resolvedKey(path);
    const other = this.#keys.get(key);
    if (other !== undefined && other !== path) return `the compile takes it for ${other}, in the set`;
    if (this.#folders.has(key)) {
      const below = [...this.#files.values()].find((f) => f.key.startsWith(`${key}/`));
      return `it is the folder of ${below.path}, in the set`;
    }
    for (const folder of foldersOf(key)) {
      const file = this.#keys.get(folder);
      if (file !== undefined) return `${file}, in the set, is a file, not a folder`;
    }
    return null;
  }

  #sizeProblem(path, data) {
    return sizeProblem(data.length, this.#total - (this.#files.get(path)?.data.length ?? 0) + data.length);
  }

  #store(path, data) {
    if (this.#files.has(path)) this.#delete(path);
    const name = encodeCp932(path);
    const key = cp932Parts(name).join('/');
    this.#files.set(path, { path, data, name, key });
    this.#total += data.length;
    this.#keys.set(key, path);
    for (const folder of foldersOf(key)) this.#folders.set(folder, (this.#folders.get(folder) ?? 0) + 1);
  }

  #delete(path) {
    const entry = this.#files.get(path);
    if (!entry) return;
    this.#files.delete(path);
    this.#total -= entry.data.length;
    this.#keys.delete(entry.key);
    for (const folder of foldersOf(entry.key)) {
      const n = this.#folders.get(folder) - 1;
      if (n === 0) this.#folders.delete(folder);
      else this.#folders.set(folder, n);
    }
  }

  #clearFiles() {
    this.#total = 0;
    this.#files.clear();
    this.#keys.clear();
    this.#folders.clear();
  }

  // A change of the meta record alone, stored with the next write and told to no one.
  #changedQuietly() {
    this.#pending.meta = true;
    if (this.#db && this.#timer === null) this.#timer = setTimeout(() => this.flush(), this.#writeDelay);
  }

  #changed(what, { put = [], deleted = [], clear = false, meta = false }, note) {
    const p = this.#pending;
    if (clear) {
      p.clear = true;
      p.put.clear();
      p.deleted.clear();
    }
    for (const path of deleted) {
      p.put.delete(path);
      p.deleted.add(path);
    }
    for (const path of put) {
      p.deleted.delete(path);
      p.put.add(path);
    }
    p.meta ||= meta;
    if (this.#db && this.#timer === null) this.#timer = setTimeout(() => this.flush(), this.#writeDelay);
    this.dispatchEvent(new CustomEvent('change', { detail: note === undefined ? { what } : { what, note } }));
  }
}
