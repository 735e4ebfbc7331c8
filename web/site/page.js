// The page: picks or drops files, compiles with the module's compile(), and shows the
// report, the previews and the conversion that the module's zrktool functions give.
import { zipSync } from './vendor/fflate/browser.js';
import { compile, convertSet, decodeCp932, encodeCp932, headerLayout, inspect, preload, render, unpack } from './zrkmake.js';
import { showHeaderFields } from './header_fields.js';

const $ = (id) => document.getElementById(id);

// The files of the compile section: { path (as picked, Unicode), name (CP932 bytes), data }.
let files = [];
// The resource file shown in the inspect section: { name, data }.
let resource = null;
// The pictures of the convert section and the palette files picked for it: { name, data }.
let pictures = [];
let paletteFiles = [];
const downloads = new Map();

// A link that offers `data` as the file `name`; the previous object URL of the link is freed.
function offer(link, name, data) {
  if (downloads.has(link)) URL.revokeObjectURL(downloads.get(link));
  const url = URL.createObjectURL(new Blob([data], { type: 'application/octet-stream' }));
  downloads.set(link, url);
  link.href = url;
  link.download = name;
  link.textContent = `Download ${name}`;
  link.hidden = false;
}

function withdraw(link) {
  if (downloads.has(link)) URL.revokeObjectURL(downloads.get(link));
  downloads.delete(link);
  link.removeAttribute('href');
  link.hidden = true;
}

// Fills a table's body with one row per [name, bytes]: the name and the size.
function listFiles(table, entries) {
  table.tBodies[0].replaceChildren(...entries.map(([name, data]) => {
    const row = document.createElement('tr');
    for (const value of [name, data.length]) {
      const cell = document.createElement('td');
      cell.textContent = value;
      row.append(cell);
    }
    return row;
  }));
}

// Console text as shown: control characters (an ESC of a name, say) as \xNN, so that the
// text shows what the bytes hold; line feeds and tabs stay.
const controls = /[\u0000-\u0008\u000b-\u001f\u007f-\u009f]/g;
const legible = (text) => text.replace(controls, (c) => `\\x${c.charCodeAt(0).toString(16).toUpperCase().padStart(2, '0')}`);

// Shows `error` (an exception of a call that did not run) in a status line.
function showFailure(status, what, error) {
  status.textContent = `${what}: ${error?.message ?? error}`;
  status.className = 'error';
}

const baseName = (path) => path.slice(path.lastIndexOf('/') + 1);
const folderOf = (path) => path.slice(0, path.lastIndexOf('/') + 1);

// ---------------------------------------------------------------------------------------
// Compile.

// `picked`: the files read; `unreadable`: [{ path, reason }] of those that could not be.
function setFiles(picked, unreadable = []) {
  files = [];
  const unusable = [];
  for (const f of picked) {
    try {
      files.push({ path: f.path, name: encodeCp932(f.path), data: f.data });
    } catch {
      unusable.push(f.path);
    }
  }
  files.sort((a, b) => (a.path < b.path ? -1 : a.path > b.path ? 1 : 0));
  listFiles($('file-list'), files.map((f) => [f.path, f.data]));
  $('unusable').hidden = unusable.length === 0;
  $('unusable').textContent = `Not usable (the name has no Shift-JIS code): ${unusable.join(', ')}`;
  $('unreadable').hidden = unreadable.length === 0;
  $('unreadable').textContent = `Could not be read: ${unreadable.map((u) => `${u.path} (${u.reason})`).join(', ')}`;
  $('file-list-box').hidden = files.length === 0 && unusable.length === 0 && unreadable.length === 0;

  const scripts = files.filter((f) => /\.zrc$/i.test(f.path));
  $('script').replaceChildren(...scripts.map((f) => new Option(f.path, f.path)));
  $('compile').disabled = scripts.length === 0;
  $('result').hidden = true;
  withdraw($('download'));
}

const reasonOf = (error) => error?.name || String(error);

// The picked files as { picked, unreadable } for setFiles.
async function readPicked(list) {
  const picked = [];
  const unreadable = [];
  await Promise.all([...list].map(async (file) => {
    const path = file.webkitRelativePath || file.name;
    try {
      picked.push({ path, data: new Uint8Array(await file.arrayBuffer()) });
    } catch (error) {
      unreadable.push({ path, reason: reasonOf(error) });
    }
  }));
  return { picked, unreadable };
}

// The files of dropped entries, folders included (paths relative to the dropped item).
async function readEntries(entries) {
  const picked = [];
  const unreadable = [];
  const walk = async (entry, prefix) => {
    const path = prefix + entry.name;
    try {
      if (entry.isFile) {
        const file = await new Promise((ok, fail) => entry.file(ok, fail));
        picked.push({ path, data: new Uint8Array(await file.arrayBuffer()) });
      } else if (entry.isDirectory) {
        const reader = entry.createReader();
        for (;;) {
          const batch = await new Promise((ok, fail) => reader.readEntries(ok, fail));
          if (batch.length === 0) break;
          for (const child of batch) await walk(child, `${path}/`);
        }
      }
    } catch (error) {
      unreadable.push({ path: entry.isDirectory ? `${path}/` : path, reason: reasonOf(error) });
    }
  };
  for (const entry of entries) await walk(entry, '');
  return { picked, unreadable };
}

const takePicked = ({ picked, unreadable }) => setFiles(picked, unreadable);

async function loadExample() {
  const fetched = async (path) => {
    const response = await fetch(path);
    if (!response.ok) throw new Error(`${path}: ${response.status} ${response.statusText}`);
    return response;
  };
  let picked;
  try {
    const names = await (await fetched('example/files.json')).json();
    picked = await Promise.all(names.map(async (name) => ({
      path: name,
      data: new Uint8Array(await (await fetched(`example/${encodeURIComponent(name)}`)).arrayBuffer()),
    })));
  } catch (error) {
    setFiles([], [{ path: 'the bundled example', reason: error?.message ?? String(error) }]);
    return;
  }
  setFiles(picked);
  $('script').value = 'demo.zrc';
}

// "Error SCRIPT LINE : ...": the line of the script that a message names.
function showScriptLine(consoleText, scriptPath, scriptData) {
  const box = $('script-line');
  box.hidden = true;
  const name = baseName(scriptPath);
  for (const line of consoleText.split('\n')) {
    if (!line.startsWith(`Error ${name} `)) continue;
    const match = /^ (\d+) : /.exec(line.slice(`Error ${name}`.length));
    if (!match) continue;
    const number = Number(match[1]);
    // Line numbers count line feeds; the reader ends the script at a 0x1A byte.
    const end = scriptData.indexOf(0x1a);
    const lines = decodeCp932(end < 0 ? scriptData : scriptData.subarray(0, end)).split('\n');
    if (number < 1 || number > lines.length) return;
    $('script-line-number').textContent = String(number);
    $('script-line-text').textContent = legible(lines[number - 1].replace(/\r$/, ''));
    box.hidden = false;
    return;
  }
}

async function runCompile() {
  const script = files.find((f) => f.path === $('script').value);
  if (!script) return;
  const seed = $('seed').value;
  const env = seed === '' ? {} : { SOURCE_DATE_EPOCH: seed };
  // Nothing of the previous run stays offered while this one runs or when it fails.
  withdraw($('download'));
  $('result').hidden = false;
  $('status').textContent = '';
  $('console').textContent = '';
  $('script-line').hidden = true;
  // Run in the script's folder, as one runs zrkmake there.
  const folder = folderOf(script.path);
  let r;
  try {
    r = await compile({
      files: files.map((f) => ({ name: f.name, data: f.data })),
      args: [encodeCp932(baseName(script.path))],
      cwd: encodeCp932(folder),
      env,
    });
  } catch (error) {
    showFailure($('status'), 'not compiled', error);
    $('console').hidden = true;
    return;
  }
  $('console').hidden = false;
  const text = decodeCp932(r.console);
  $('status').textContent = `exit status ${r.status}`;
  $('status').className = r.status === 0 ? 'ok' : 'error';
  $('console').textContent = legible(text);
  showScriptLine(text, script.path, script.data);
  const output = r.status === 0 ? r.files.find((f) => /\.zrk$/i.test(decodeCp932(f.name))) : undefined;
  if (output) {
    const name = baseName(decodeCp932(output.name));
    offer($('download'), name, output.data);
    await showResource({ name, data: output.data });
  }
}

// ---------------------------------------------------------------------------------------
// Inspect and preview.

async function showResource(file) {
  resource = file;
  $('zrk-name').textContent = file.name;
  $('inspect-result').hidden = false;
  $('unpack-result').hidden = true;
  withdraw($('unpack-download'));
  try {
    const report = await inspect(file.data, { name: file.name });
    $('report').textContent = legible(report.text + report.error);
    showHeaderFields($('header-fields'), await headerLayout(), file.data);
  } catch (error) {
    $('report').textContent = `not read: ${error?.message ?? error}`;
  }
  await drawPreview();
}

// Draws an RGBA picture at its own size; CSS scales the canvas without smoothing.
function paint(canvas, image, scale) {
  canvas.width = image.width;
  canvas.height = image.height;
  canvas.style.width = `${image.width * scale}px`;
  canvas.style.height = `${image.height * scale}px`;
  canvas.getContext('2d').putImageData(new ImageData(image.rgba, image.width, image.height), 0, 0);
}

async function drawPreview() {
  if (!resource) return;
  const palette = $('palette').value;
  const scale = Number($('scale').value);
  let sheet;
  let screen;
  try {
    sheet = await render(resource.data, { palette, name: resource.name });
    screen = sheet.status === 0 ? await render(resource.data, { palette, screen: true, name: resource.name }) : sheet;
  } catch (error) {
    sheet = { status: -1, error: `not drawn: ${error?.message ?? error}` };
    screen = sheet;
  }
  $('preview-error').hidden = sheet.status === 0;
  $('preview-error').textContent = legible(sheet.error);
  $('sheet').hidden = sheet.status !== 0;
  if (sheet.status === 0) paint($('sheet'), sheet.image, scale);
  $('screen-figure').hidden = screen.status !== 0;
  if (screen.status === 0) paint($('screen'), screen.image, 1);
}

// The script and images that rebuild the resource file, offered together as one .zip.
async function runUnpack() {
  if (!resource) return;
  withdraw($('unpack-download'));
  $('unpack-result').hidden = false;
  listFiles($('unpack-files'), []);
  $('unpack-report').textContent = '';
  let r;
  try {
    r = await unpack(resource.data, { name: resource.name });
  } catch (error) {
    showFailure($('unpack-status'), 'not unpacked', error);
    return;
  }
  $('unpack-status').textContent = r.status === 0 ? `unpacked into ${r.files.length} files` : `refused (exit status ${r.status})`;
  $('unpack-status').className = r.status === 0 ? 'ok' : 'error';
  $('unpack-report').textContent = legible(r.text + r.error);
  listFiles($('unpack-files'), r.files.map((f) => [f.name, f.data]));
  // The zip holds the folder that the printed command changes to.
  const zip = () => zipSync(Object.fromEntries(r.files.map((f) => [`${r.folder}/${f.name}`, f.data])));
  if (r.status === 0) offer($('unpack-download'), `${r.folder}.zip`, zip());
}

// ---------------------------------------------------------------------------------------
// Convert.

// The options of the convert section as convertSet() takes them; a text given where a
// palette file was asked for, or the other way round, is left out, as its control is hidden.
function convertOptions() {
  const options = { preview: true };
  const format = $('format').value;
  if (format === 'mag') options.x1 = $('x1').value.trim();
  const kind = $('palette-kind').value;
  if (kind === 'values') options.palette = $('palette-values').value.trim();
  if (kind === 'file' && paletteFiles.length > 0) {
    // A script is the source and the other files are those it names (its MAG); else the one
    // file picked.
    const source = paletteFiles.find((f) => /\.zrc$/i.test(f.name)) ?? paletteFiles[0];
    options.palette = { ...source, files: paletteFiles.filter((f) => f !== source) };
  }
  if ($('colors').value !== '') options.colors = $('colors').value;
  options.keep = $('keep').value.split(/[\s,]+/).filter((k) => k !== '');
  const dither = $('dither').value;
  const strength = $('strength').value.trim();
  options.dither = dither === 'fs' && strength !== '' ? `fs=${strength}` : dither;
  return options;
}

async function runConvert() {
  if (pictures.length === 0) return;
  const format = $('format').value;
  withdraw($('convert-download'));
  $('convert-result').hidden = false;
  $('convert-status').textContent = '';
  $('convert-messages').hidden = true;
  $('convert-warnings-box').hidden = true;
  $('setpalet-box').hidden = true;
  $('converted-figure').hidden = true;
  if ($('palette-kind').value === 'file' && paletteFiles.length === 0) {
    showFailure($('convert-status'), 'not converted', 'pick the palette file (a .zrc with the MAG it names, a .mag or a .png)');
    return;
  }
  let r;
  try {
    r = await convertSet(pictures, format, convertOptions());
  } catch (error) {
    showFailure($('convert-status'), 'not converted', error);
    return;
  }
  const ok = r.status === 0;
  $('convert-status').textContent = ok ? `converted ${r.files.length} ${r.files.length === 1 ? 'picture' : 'pictures'}` : `refused (exit status ${r.status})`;
  $('convert-status').className = ok ? 'ok' : 'error';
  // A run that converted writes on the error stream only what became of the colours.
  $('convert-warnings-box').hidden = !ok || r.error === '';
  $('convert-warnings').textContent = ok ? legible(r.error) : '';
  $('convert-messages').hidden = ok || r.error === '';
  $('convert-messages').textContent = ok ? '' : legible(r.error);
  $('setpalet-box').hidden = !ok;
  $('setpalet').textContent = legible(r.text.replace(/\n$/, ''));
  if (!ok) return;
  showSwatch(r.palette);
  if (r.files.length === 1) {
    offer($('convert-download'), r.files[0].name, r.files[0].data);
  } else {
    offer($('convert-download'), `${format}-images.zip`, zipSync(Object.fromEntries(r.files.map((f) => [f.name, f.data]))));
  }
  if (r.preview) {
    paint($('converted'), r.preview, 2);
    $('converted').style.height = '';
    $('converted-figure').hidden = false;
  }
}

// The sixteen entries of a palette (0x0GRB words) as numbered colour squares with their words.
function showSwatch(words) {
  const hex = (v) => v.toString(16).toUpperCase();
  $('palette-swatch').replaceChildren(...words.map((word, i) => {
    const item = document.createElement('li');
    const g = (word >> 8) & 15;
    const r = (word >> 4) & 15;
    const b = word & 15;
    const colour = document.createElement('span');
    colour.style.background = `rgb(${r * 17}, ${g * 17}, ${b * 17})`;
    item.append(colour, `${i} 0x${hex(g)}${hex(r)}${hex(b)}`);
    return item;
  }));
}

// Reads the picked files as { name, data }; returns null after naming one that could not be
// read in `note`.
async function readInputs(list, note) {
  const read = [];
  for (const file of list) {
    try {
      read.push({ name: file.name, data: new Uint8Array(await file.arrayBuffer()) });
    } catch (error) {
      note.textContent = `${file.name} could not be read (${reasonOf(error)})`;
      note.hidden = false;
      return null;
    }
  }
  return read;
}

function showPaletteControls() {
  const kind = $('palette-kind').value;
  $('palette-file-label').hidden = kind !== 'file';
  $('palette-file-name').hidden = kind !== 'file' || $('palette-file-name').textContent === '';
  $('palette-values-label').hidden = kind !== 'values';
}

// ---------------------------------------------------------------------------------------

// Every action marks the page busy while it runs and counts itself when done (data-runs on
// the body), so that a script driving the page knows when to look.
let runs = 0;
const action = (fn) => async (event) => {
  document.body.dataset.busy = 'true';
  try {
    await fn(event);
  } finally {
    delete document.body.dataset.busy;
    document.body.dataset.runs = String(++runs);
  }
};

$('pick-files').addEventListener('change', action(async (e) => takePicked(await readPicked(e.target.files))));
$('pick-folder').addEventListener('change', action(async (e) => takePicked(await readPicked(e.target.files))));
$('load-example').addEventListener('click', action(loadExample));
$('compile').addEventListener('click', action(runCompile));
const drop = $('drop');
drop.addEventListener('dragover', (e) => {
  e.preventDefault();
  drop.classList.add('over');
});
drop.addEventListener('dragleave', () => drop.classList.remove('over'));
drop.addEventListener('drop', (e) => {
  e.preventDefault();
  drop.classList.remove('over');
  // What a drop holds can be read only while the event is handled: take it now. Entries
  // bring folders; where there are none, the plain files.
  const entries = [...e.dataTransfer.items].map((item) => item.webkitGetAsEntry?.()).filter(Boolean);
  const plain = [...e.dataTransfer.files];
  action(async () => takePicked(entries.length ? await readEntries(entries) : await readPicked(plain)))();
});
$('open-zrk').addEventListener('change', action(async (e) => {
  const [file] = e.target.files;
  if (!file) return;
  let data;
  try {
    data = new Uint8Array(await file.arrayBuffer());
  } catch (error) {
    resource = null;
    $('inspect-result').hidden = true;
    $('zrk-name').textContent = `${file.name} could not be read (${reasonOf(error)})`;
    return;
  }
  await showResource({ name: file.name, data });
}));
$('palette').addEventListener('change', action(drawPreview));
$('unpack').addEventListener('click', action(runUnpack));
$('scale').addEventListener('change', action(drawPreview));
$('pick-png').addEventListener('change', action(async (e) => {
  if (e.target.files.length === 0) return;
  $('convert-result').hidden = true;
  withdraw($('convert-download'));
  const read = await readInputs(e.target.files, $('png-name'));
  pictures = read ?? [];
  if (read) $('png-name').textContent = read.map((f) => f.name).join(', ');
  $('convert').disabled = pictures.length === 0;
}));
$('palette-file').addEventListener('change', action(async (e) => {
  if (e.target.files.length === 0) return;
  const read = await readInputs(e.target.files, $('palette-file-name'));
  paletteFiles = read ?? [];
  if (read) $('palette-file-name').textContent = read.map((f) => f.name).join(', ');
  showPaletteControls();
}));
$('palette-kind').addEventListener('change', showPaletteControls);
$('format').addEventListener('change', () => {
  $('x1-label').hidden = $('format').value !== 'mag';
});
$('dither').addEventListener('change', () => {
  $('strength-label').hidden = $('dither').value !== 'fs';
});
$('convert').addEventListener('click', action(runConvert));

await preload();
document.body.dataset.ready = 'true';
