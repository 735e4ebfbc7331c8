// The files panel: the working set as a list (name, bytes, which file is the script, rename
// and remove), files added by picking or dropping, a new project, and the images that the
// script names but the set lacks, found by `zrktool deps` (the compiler's own reading).
import { exampleFiles, templateFiles } from './new_project.js';
import { cp932Parts, isScriptPath, reasonOf, resolvedKey, storingReason } from './project.js';
import { live, liveAttr, message, t } from './i18n.js';
import { decodeCp932 } from './zrkmake.js';

// The most files the list shows before "Show all".
const rowLimit = 500;

// Reads `items` ([{ path, file() }], file() giving a File or a promise of one) a few at a
// time, in their order, as { picked: [{ path, data }], unreadable: [{ path, reason }] }: a
// browser asked for thousands of reads at once fails some of them (NotReadableError).
async function readAll(items) {
  const read = new Array(items.length);
  let next = 0;
  const reader = async () => {
    while (next < items.length) {
      const i = next++;
      const { path } = items[i];
      try {
        read[i] = { path, data: new Uint8Array(await (await items[i].file()).arrayBuffer()) };
      } catch (error) {
        read[i] = { path, reason: reasonOf(error) };
      }
    }
  };
  await Promise.all(Array.from({ length: Math.min(readsAtOnce, items.length) }, reader));
  return {
    picked: read.filter((r) => r.data).map(({ path, data }) => ({ path, data })),
    unreadable: read.filter((r) => !r.data),
  };
}

const readsAtOnce = 128;

// The picked files (a FileList or an array of File) as { picked: [{ path, data }],
// unreadable: [{ path, reason }] }; a folder's files by their paths inside it.
export function readPicked(list) {
  return readAll([...list].map((file) => ({ path: file.webkitRelativePath || file.name, file: () => file })));
}

// The files of dropped entries, folders included (paths relative to the dropped item), as
// readPicked gives them: the folders are listed first, then the files read.
export async function readEntries(entries) {
  const items = [];
  const unlisted = [];
  const walk = async (entry, prefix) => {
    const path = prefix + entry.name;
    if (entry.isFile) {
      items.push({ path, file: () => new Promise((ok, fail) => entry.file(ok, fail)) });
      return;
    }
    if (!entry.isDirectory) return;
    try {
      const reader = entry.createReader();
      for (;;) {
        const batch = await new Promise((ok, fail) => reader.readEntries(ok, fail));
        if (batch.length === 0) break;
        for (const child of batch) await walk(child, `${path}/`);
      }
    } catch (error) {
      unlisted.push({ path: `${path}/`, reason: reasonOf(error) });
    }
  };
  for (const entry of entries) await walk(entry, '');
  const { picked, unreadable } = await readAll(items);
  return { picked, unreadable: [...unlisted, ...unreadable] };
}

// ---------------------------------------------------------------------------------------
// The names a script needs.

const bytesOf = (binary) => Uint8Array.from(binary, (c) => c.charCodeAt(0));

// A name of a depfile as its bytes: "\ " (after doubled backslashes) a blank, "\#" and "\:"
// the characters, "$$" a dollar; other backslashes stand as they are.
function unescapeDepfileName(text) {
  let out = '';
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (c === '$' && text[i + 1] === '$') {
      out += '$';
      i++;
    } else if (c === '\\') {
      let run = 0;
      while (text[i + run] === '\\') run++;
      const next = text[i + run];
      if (next === ' ') {
        out += '\\'.repeat((run - 1) / 2) + ' ';
        i += run;
      } else if ((next === '#' || next === ':') && run === 1) {
        out += next;
        i += 1;
      } else {
        out += '\\'.repeat(run);
        i += run - 1;
      }
    } else {
      out += c;
    }
  }
  return bytesOf(out);
}

// The images of a depfile that `zrktool deps` wrote (bytes): the names of its empty rules,
// one per image, as CP932 bytes.
export function depfileImages(bytes) {
  const lines = String.fromCharCode(...bytes).split('\n');
  const images = [];
  let continued = true; // the first line begins the rule of the resource file
  for (const line of lines) {
    const inRule = continued;
    continued = line.endsWith('\\');
    if (inRule || line === '') continue;
    if (line.endsWith(':')) images.push(unescapeDepfileName(line.slice(0, -1)));
  }
  return images;
}

// The name `name` (CP932 bytes) that a run in the folder `cwd` (bytes) opens, as the key
// that resolvedKey gives the set's paths: '.' and '..' resolved, a '..' at the top staying
// there.
function resolvedName(cwd, name) {
  const parts = [];
  const fromTop = name.length > 0 && (name[0] === 0x2f || name[0] === 0x5c);
  for (const part of [...(fromTop ? [] : cp932Parts(cwd)), ...cp932Parts(name)]) {
    if (part === '..') parts.pop();
    else if (part !== '' && part !== '.') parts.push(part);
  }
  return parts.join('/');
}

// The images the script names that are not in the set: { missing: [path] } in the order the
// compile opens them, or { error } with what `zrktool deps` said when it could not list them.
export async function missingImages(project, zrktool) {
  if (project.scriptPath === null) return { missing: [] };
  const { files, args, cwd } = project.compileInput();
  const r = await zrktool({ files, args: ['deps', '--', args[0]], cwd });
  if (r.status !== 0) return { error: new TextDecoder().decode(r.stderr).trim() };
  const held = new Set(project.files.map((f) => resolvedKey(f.path)));
  const missing = new Set();
  for (const name of depfileImages(r.stdout)) {
    const key = resolvedName(cwd, name);
    if (!held.has(key)) missing.add(decodeCp932(bytesOf(key)));
  }
  return { missing: [...missing] };
}

// ---------------------------------------------------------------------------------------
// The panel.

// An element with properties (data-, aria- and role as attributes) and children (texts,
// live() texts, elements); the disk card makes its parts with it too.
export function element(tag, props = {}, ...children) {
  const e = document.createElement(tag);
  for (const [key, value] of Object.entries(props)) {
    if (key.startsWith('data-') || key.startsWith('aria-') || key === 'role') e.setAttribute(key, value);
    else e[key] = value;
  }
  e.append(...children);
  return e;
}

// A label that looks like a button around a hidden file input; `onFiles` gets the files.
// `name`: the input's accessible name where its text alone does not say enough.
function pickButton(text, onFiles, { folder = false, multiple = true, accept, name } = {}) {
  const input = element('input', { type: 'file', multiple, className: 'files-pick' });
  if (name) liveAttr(input, 'aria-label', name);
  if (folder) input.webkitdirectory = true;
  if (accept) input.accept = accept;
  input.addEventListener('change', async () => {
    const list = [...input.files];
    input.value = '';
    if (list.length > 0) await onFiles(list);
  });
  return element('label', { className: 'files-button' }, live(text), input);
}

let panels = 0;

// Renders the panel of `project` into the empty element `container`. `zrktool`: the
// module's function (for deps and the template); `onOpenZip({ name, data })`: what becomes
// of a .zip that is picked or dropped (default: it replaces the set, after a confirm when
// the set holds files). Options for tests and pages: `confirm` (default window.confirm),
// `fetch` (for the example), `depsDelay` (ms, default 300).
// Returns { refresh(), destroy() }. While it works, the container has data-busy; each
// finished action and each finished missing list counts up data-runs and data-deps-runs.
export function mountFiles(container, project, { zrktool, onOpenZip, confirm = (q) => globalThis.confirm(q), fetch: fetchFn = globalThis.fetch?.bind(globalThis), depsDelay = 300 } = {}) {
  const id = `files-${++panels}`;
  const note = element('p', { className: 'files-note', role: 'status', 'aria-live': 'polite', hidden: true });
  // The Undo of the change the note tells of, beside it (not read out with it).
  const undoBox = element('div', { className: 'files-undo-box' });
  const body = element('tbody');
  const table = element('table', { className: 'files-list' },
    element('caption', {}, live('Files of the project')),
    element('thead', {}, element('tr', {}, ...[live('Name'), live('Bytes'), live('Script'), live('Actions')].map((h) => element('th', { scope: 'col' }, h)))),
    body);
  const empty = element('p', { className: 'files-empty' }, live('No files yet: add the script and its images, drop them here, or start a new project.'));
  const missingList = element('ul', { className: 'files-missing-list' });
  const missingError = element('p', { className: 'files-missing-error', hidden: true });
  const missingBox = element('div', { className: 'files-missing', hidden: true },
    element('h3', { id: `${id}-missing` }, live('Missing images')), missingError, missingList);
  missingList.setAttribute('aria-labelledby', `${id}-missing`);
  const starts = element('select', {},
    element('option', { value: 'example' }, live('the example')),
    element('option', { value: 'template' }, live('the template')),
    element('option', { value: 'empty' }, live('nothing (empty)')));
  liveAttr(starts, 'aria-label', message('Start the new project from'));
  const newButton = element('button', { type: 'button' }, live('New project'));
  let runs = 0;
  let depsRuns = 0;

  // Runs `fn` as one action of the panel: busy while it runs, its failure in the note.
  const action = (fn) => async (...args) => {
    container.dataset.busy = 'true';
    try {
      await fn(...args);
    } catch (error) {
      say(error?.message ?? String(error), 'error');
    } finally {
      delete container.dataset.busy;
      container.dataset.runs = String(++runs);
    }
  };

  // The note (a message(), a list of them said one after another, or a text as it stands);
  // with `undo` ({ label, run, done }, messages) a button after it that takes the change back.
  function say(text, kind = 'info', undo) {
    const parts = (Array.isArray(text) ? text : [text]).filter((part) => String(part) !== '');
    note.replaceChildren(...parts.flatMap((part, i) => [...(i > 0 ? ['; '] : []), typeof part === 'string' ? part : live(part)]));
    note.className = `files-note ${kind}`;
    note.hidden = parts.length === 0;
    undoBox.replaceChildren();
    if (undo) {
      const button = element('button', { type: 'button', className: 'files-undo' }, live(undo.label ?? message('Undo')));
      button.addEventListener('click', action(async () => {
        await undo.run();
        say(undo.done ?? message('undone'));
        if (!container.contains(document.activeElement) || document.activeElement === button) newButton.focus();
      }));
      undoBox.append(button);
    }
  }

  // Offers the whole set `previous` (a snapshot()) back after a change that replaced it.
  const offerSet = (text, previous, label = message('Undo'), kind = 'info') => say(text, kind, {
    label,
    run: () => project.replace(previous),
  });

  const openZip = onOpenZip ?? (async ({ name, data }) => {
    // The zip code (and fflate) loads when a zip is first opened.
    const { readProjectZip } = await import('./project_zip.js');
    const opened = readProjectZip(data);
    if (project.files.length > 0 && !confirm(t('Open {name} in place of the {count} files of this project?', { name, count: project.files.length }))) return;
    const previous = project.snapshot();
    project.replace(opened);
    offerSet(message('opened {name}', { name }), previous);
  });

  async function take({ picked, unreadable }) {
    const zips = picked.filter((f) => /\.zip$/i.test(f.path));
    const rest = picked.filter((f) => !zips.includes(f));
    const { replaced, refused } = rest.length > 0 ? project.add(rest) : { replaced: [], refused: [] };
    const lines = [];
    if (replaced.length > 0) lines.push(message('replaced {names}', { names: replaced.join(', ') }));
    if (refused.length > 0) lines.push(message('not added: {names}', { names: refused.map((r) => `${r.path} (${r.reason})`).join(', ') }));
    if (unreadable.length > 0) lines.push(message('could not be read: {names}', { names: () => unreadable.map((u) => `${u.path} (${u.reason})`).join(', ') }));
    say(lines, refused.length + unreadable.length > 0 ? 'error' : 'info');
    for (const zip of zips) await openZip({ name: zip.path, data: zip.data });
  }

  const rename = (path, row) => {
    const input = element('input', { type: 'text', value: path });
    liveAttr(input, 'aria-label', message('New name for {path}', { path }));
    const ok = element('button', { type: 'button' }, live('OK'));
    const cancel = element('button', { type: 'button' }, live('Cancel'));
    liveAttr(ok, 'aria-label', message('Rename {path} to the name given', { path }));
    liveAttr(cancel, 'aria-label', message('Keep the name {path}', { path }));
    const commit = action(() => {
      focusNext = { path: input.value, control: 'files-rename' };
      project.rename(path, input.value);
      if (input.value === path) render();
      say(input.value === path ? '' : message('renamed {path} to {name}', { path, name: input.value }));
    });
    const keep = () => {
      focusNext = { path, control: 'files-rename' };
      render();
    };
    ok.addEventListener('click', commit);
    cancel.addEventListener('click', keep);
    input.addEventListener('keydown', (e) => {
      // The key goes no further: the focus moves to the row's Rename button, which the
      // key's press would otherwise click.
      if (e.key === 'Enter' || e.key === 'Escape') e.preventDefault();
      if (e.key === 'Enter') commit();
      if (e.key === 'Escape') keep();
    });
    row.cells[0].replaceChildren(input, ok, cancel);
    input.focus();
    input.select();
  };

  // Where the keyboard's focus goes after the list is drawn again: { path, control (the
  // class of a control of the row) }, else where it was, in the row of the same file or at
  // the same place of the list.
  let focusNext = null;
  // A long list shows its first rows until asked for all of them.
  let showAll = false;
  function focusAfter(where) {
    const rows = [...body.rows];
    const row = rows.find((r) => r.dataset.path === where.path) ?? rows[Math.min(where.index ?? 0, rows.length - 1)];
    const target = row?.querySelector(`.${where.control}`) ?? row?.querySelector('button')
      ?? undoBox.querySelector('button') ?? actions.querySelector('input');
    target?.focus();
  }

  function render() {
    const files = project.files;
    const script = project.scriptPath;
    const active = document.activeElement;
    const activeRow = active && body.contains(active) ? active.closest('tr') : null;
    const where = focusNext ?? (activeRow && {
      path: activeRow.dataset.path,
      index: activeRow.sectionRowIndex,
      control: [...active.classList].find((c) => c.startsWith('files-')) ?? 'files-remove',
    });
    focusNext = null;
    const listed = showAll ? files : files.slice(0, rowLimit);
    body.replaceChildren(...listed.map((f) => {
      const row = element('tr', { 'data-path': f.path });
      const choose = isScriptPath(f.path)
        ? element('input', { type: 'radio', className: 'files-choose', name: `${id}-script`, checked: f.path === script })
        : '';
      if (choose) liveAttr(choose, 'aria-label', message('Edit {path}', { path: f.path }));
      if (choose) choose.addEventListener('change', action(() => project.setScript(f.path)));
      const renameButton = element('button', { type: 'button', className: 'files-rename' }, live('Rename'));
      liveAttr(renameButton, 'aria-label', message('Rename {path}', { path: f.path }));
      renameButton.addEventListener('click', () => rename(f.path, row));
      const removeButton = element('button', { type: 'button', className: 'files-remove' }, live('Remove'));
      liveAttr(removeButton, 'aria-label', message('Remove {path}', { path: f.path }));
      removeButton.addEventListener('click', action(() => {
        const wasScript = project.scriptPath === f.path;
        project.remove(f.path);
        say(message('removed {path}', { path: f.path }), 'info', {
          run: () => {
            focusNext = { path: f.path, control: 'files-remove' };
            project.add([f]);
            if (wasScript) project.setScript(f.path);
          },
          done: message('{path} is back', { path: f.path }),
        });
        if (!body.contains(document.activeElement)) focusAfter({ index: 0, control: 'files-remove' });
      }));
      row.append(
        element('td', { className: 'files-name' }, f.path),
        element('td', { className: 'files-bytes' }, String(f.data.length)),
        element('td', { className: 'files-script' }, choose),
        element('td', { className: 'files-actions' }, renameButton, removeButton));
      return row;
    }));
    if (listed.length < files.length) {
      const all = element('button', { type: 'button', className: 'files-all' }, live('Show all'));
      all.addEventListener('click', () => {
        showAll = true;
        focusNext = { index: rowLimit, control: 'files-remove' };
        render();
      });
      body.append(element('tr', { className: 'files-more' },
        element('td', { colSpan: 4 }, live('and {count} more files', { count: files.length - listed.length }), ' ', all)));
    }
    table.hidden = files.length === 0;
    empty.hidden = files.length > 0;
    if (where) focusAfter(where);
  }

  // The missing list, after the edits have paused; a run that a later one overtakes is
  // dropped.
  let depsTimer = null;
  let depsGeneration = 0;
  function scheduleMissing() {
    clearTimeout(depsTimer);
    const generation = ++depsGeneration;
    container.dataset.depsPending = 'true';
    depsTimer = setTimeout(async () => {
      let result;
      try {
        result = await missingImages(project, zrktool);
      } catch (error) {
        result = { error: error?.message ?? String(error), thrown: true };
      }
      if (generation !== depsGeneration) return;
      showMissing(result);
      delete container.dataset.depsPending;
      container.dataset.depsRuns = String(++depsRuns);
    }, depsDelay);
  }

  function showMissing({ missing = [], error, thrown = false }) {
    // deps fails only where zrkmake cannot read the script, whose problems the page lists
    // already: no image is known to be missing then.
    missingError.hidden = error === undefined;
    missingError.replaceChildren(error === undefined ? ''
      : thrown ? live('The images named could not be listed: {error}', { error })
        : live('The images the script names are listed once zrkmake can read the script (see its problems).'));
    missingBox.querySelector('h3').hidden = missing.length === 0;
    missingList.replaceChildren(...missing.map((path) => {
      const add = pickButton(message('add'), action(async ([file]) => {
        const data = new Uint8Array(await file.arrayBuffer());
        const { refused } = project.add([{ path, data }]);
        say(refused.length > 0
          ? message('{path} not added ({reason})', { path, reason: refused[0].reason })
          : message('added {name} as {path}', { name: file.name, path }), refused.length > 0 ? 'error' : 'info');
      }), { multiple: false, name: message('Add {path}', { path }) });
      return element('li', { 'data-path': path }, element('span', { className: 'files-name' }, path), ' ', add);
    }));
    missingBox.hidden = missing.length === 0 && error === undefined;
  }

  newButton.addEventListener('click', action(async () => {
    const from = starts.value;
    const start = starts.selectedOptions[0].firstChild;
    const startText = () => start.nodeValue;
    if (project.files.length > 0 && !confirm(t('Start a new project from {start}? The {count} files of this one are dropped.', { start: startText(), count: project.files.length }))) return;
    const files = from === 'example' ? await exampleFiles(fetchFn) : from === 'template' ? await templateFiles(zrktool) : [];
    const previous = project.snapshot();
    project.replace({ files, scriptPath: null });
    const done = message('new project from {start}', { start: startText });
    if (previous.files.length > 0) offerSet(done, previous);
    else say(done);
  }));

  const actions = element('div', { className: 'files-toolbar' },
    pickButton(message('Add files'), action(async (list) => take(await readPicked(list)))),
    pickButton(message('Add a folder'), action(async (list) => take(await readPicked(list))), { folder: true }),
    pickButton(message('Open a project .zip'), action(async (list) => take(await readPicked(list))), { multiple: false, accept: '.zip,application/zip' }),
    element('span', { className: 'files-new' }, starts, newButton));

  const onDragOver = (e) => {
    e.preventDefault();
    container.classList.add('over');
  };
  const onDragLeave = () => container.classList.remove('over');
  const onDrop = (e) => {
    e.preventDefault();
    container.classList.remove('over');
    // What a drop holds can be read only while the event is handled: take it now. Entries
    // bring folders; where there are none, the plain files.
    const entries = [...(e.dataTransfer?.items ?? [])].map((item) => item.webkitGetAsEntry?.()).filter(Boolean);
    const plain = [...(e.dataTransfer?.files ?? [])];
    action(async () => take(entries.length ? await readEntries(entries) : await readPicked(plain)))();
  };
  const onChange = (e) => {
    render();
    if (e.detail.what !== 'seed') scheduleMissing();
    // The set that another tab stored: said, with this page's own set offered back when its
    // change was not stored.
    if (e.detail.from === 'another tab') {
      if (e.detail.previous) offerSet(e.detail.note, e.detail.previous, message('Keep this tab\'s set'), 'error');
      else say(e.detail.note);
    }
  };
  // Storing failed (the browser's storage full, say), or works again.
  const onStorage = (e) => {
    const { error } = e.detail;
    if (error) say(message('the project could not be stored ({error}): the changes are in this page only until storing works again; zip the project to keep them', { error: storingReason(error) }), 'error');
    else say(message('the project is stored again'));
  };

  container.classList.add('files-panel');
  container.replaceChildren(actions, note, undoBox, empty, table, missingBox);
  container.addEventListener('dragover', onDragOver);
  container.addEventListener('dragleave', onDragLeave);
  container.addEventListener('drop', onDrop);
  project.addEventListener('change', onChange);
  project.addEventListener('storage', onStorage);
  render();
  scheduleMissing();

  if (project.storageError) onStorage({ detail: { error: project.storageError } });

  return {
    // Says `text` with an Undo that puts the set `previous` (a snapshot()) back.
    offerUndo: (text, previous) => offerSet(text, previous),
    refresh() {
      render();
      scheduleMissing();
    },
    destroy() {
      clearTimeout(depsTimer);
      project.removeEventListener('change', onChange);
      project.removeEventListener('storage', onStorage);
      container.removeEventListener('dragover', onDragOver);
      container.removeEventListener('dragleave', onDragLeave);
      container.removeEventListener('drop', onDrop);
      container.replaceChildren();
    },
  };
}
