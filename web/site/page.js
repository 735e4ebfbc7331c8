// The page: picks or drops files, compiles with the module's compile(), and shows the
// report, the previews and the conversion that the module's zrktool functions give.
import { zipSync } from './vendor/fflate/browser.js';
import { compile, convert, decodeCp932, encodeCp932, inspect, preload, render, show, unpack } from './zrkmake.js';

const $ = (id) => document.getElementById(id);

// The files of the compile section: { path (as picked, Unicode), name (CP932 bytes), data }.
let files = [];
// The resource file shown in the inspect section: { name, data }.
let resource = null;
// The picture of the convert section: { name, data }.
let picture = null;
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

const baseName = (path) => path.slice(path.lastIndexOf('/') + 1);
const folderOf = (path) => path.slice(0, path.lastIndexOf('/') + 1);

// ---------------------------------------------------------------------------------------
// Compile.

function setFiles(picked) {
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
  $('file-list-box').hidden = files.length === 0 && unusable.length === 0;

  const scripts = files.filter((f) => /\.zrc$/i.test(f.path));
  $('script').replaceChildren(...scripts.map((f) => new Option(f.path, f.path)));
  $('compile').disabled = scripts.length === 0;
  $('result').hidden = true;
}

async function readPicked(list) {
  return Promise.all([...list].map(async (file) => ({
    path: file.webkitRelativePath || file.name,
    data: new Uint8Array(await file.arrayBuffer()),
  })));
}

// The files of dropped entries, folders included (paths relative to the dropped item).
async function readEntries(entries) {
  const out = [];
  const walk = async (entry, prefix) => {
    if (entry.isFile) {
      const file = await new Promise((ok, fail) => entry.file(ok, fail));
      out.push({ path: prefix + entry.name, data: new Uint8Array(await file.arrayBuffer()) });
    } else if (entry.isDirectory) {
      const reader = entry.createReader();
      for (;;) {
        const batch = await new Promise((ok, fail) => reader.readEntries(ok, fail));
        if (batch.length === 0) break;
        for (const child of batch) await walk(child, `${prefix}${entry.name}/`);
      }
    }
  };
  for (const entry of entries) await walk(entry, '');
  return out;
}

async function loadExample() {
  const names = await (await fetch('example/files.json')).json();
  const picked = await Promise.all(names.map(async (name) => ({
    path: name,
    data: new Uint8Array(await (await fetch(`example/${encodeURIComponent(name)}`)).arrayBuffer()),
  })));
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
    $('script-line-text').textContent = lines[number - 1].replace(/\r$/, '');
    box.hidden = false;
    return;
  }
}

async function runCompile() {
  const script = files.find((f) => f.path === $('script').value);
  if (!script) return;
  const seed = $('seed').value;
  const env = seed === '' ? {} : { SOURCE_DATE_EPOCH: seed };
  // Run in the script's folder, as one runs zrkmake there.
  const folder = folderOf(script.path);
  const r = await compile({
    files: files.map((f) => ({ name: f.name, data: f.data })),
    args: [encodeCp932(baseName(script.path))],
    cwd: encodeCp932(folder),
    env,
  });
  const text = decodeCp932(r.console);
  $('result').hidden = false;
  $('status').textContent = `exit status ${r.status}`;
  $('status').className = r.status === 0 ? 'ok' : 'error';
  $('console').textContent = text;
  showScriptLine(text, script.path, script.data);
  const output = r.status === 0 ? r.files.find((f) => /\.zrk$/i.test(decodeCp932(f.name))) : undefined;
  if (output) {
    const name = baseName(decodeCp932(output.name));
    offer($('download'), name, output.data);
    await showResource({ name, data: output.data });
  } else {
    withdraw($('download'));
  }
}

// ---------------------------------------------------------------------------------------
// Inspect and preview.

async function showResource(file) {
  resource = file;
  $('zrk-name').textContent = file.name;
  $('inspect-result').hidden = false;
  $('unpack-result').hidden = true;
  const report = await inspect(file.data, { name: file.name });
  $('report').textContent = report.text + report.error;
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
  const sheet = await render(resource.data, { palette, name: resource.name });
  $('preview-error').hidden = sheet.status === 0;
  $('preview-error').textContent = sheet.error;
  $('sheet').hidden = sheet.status !== 0;
  if (sheet.status === 0) paint($('sheet'), sheet.image, scale);
  const screen = sheet.status === 0 ? await render(resource.data, { palette, screen: true, name: resource.name }) : sheet;
  $('screen-figure').hidden = screen.status !== 0;
  if (screen.status === 0) paint($('screen'), screen.image, 1);
}

// The script and images that rebuild the resource file, offered together as one .zip.
async function runUnpack() {
  if (!resource) return;
  const r = await unpack(resource.data, { name: resource.name });
  $('unpack-result').hidden = false;
  $('unpack-status').textContent = r.status === 0 ? `unpacked into ${r.files.length} files` : `refused (exit status ${r.status})`;
  $('unpack-status').className = r.status === 0 ? 'ok' : 'error';
  $('unpack-report').textContent = r.text + r.error;
  listFiles($('unpack-files'), r.files.map((f) => [f.name, f.data]));
  // The zip holds the folder that the printed command changes to.
  const zip = () => zipSync(Object.fromEntries(r.files.map((f) => [`${r.folder}/${f.name}`, f.data])));
  if (r.status === 0) offer($('unpack-download'), `${r.folder}.zip`, zip());
  else withdraw($('unpack-download'));
}

// ---------------------------------------------------------------------------------------
// Convert.

async function runConvert() {
  if (!picture) return;
  const format = $('format').value;
  const options = { name: picture.name };
  if (format === 'mag') options.x1 = $('x1').value.trim();
  const r = await convert(picture.data, format, options);
  $('convert-result').hidden = false;
  $('convert-status').textContent = r.status === 0 ? 'converted' : `refused (exit status ${r.status})`;
  $('convert-status').className = r.status === 0 ? 'ok' : 'error';
  $('convert-messages').hidden = r.error === '';
  $('convert-messages').textContent = r.error;
  $('setpalet-box').hidden = r.status !== 0;
  $('setpalet').textContent = r.setPalet;
  const stem = picture.name.replace(/\.[^.]*$/, '');
  $('converted-figure').hidden = true;
  if (r.status === 0) {
    offer($('convert-download'), `${stem}.${format}`, r.data);
    const shown = await show(r.data, `${stem}.${format}`);
    if (shown.status === 0) {
      paint($('converted'), shown.image, 4);
      $('converted-figure').hidden = false;
    }
  } else {
    withdraw($('convert-download'));
  }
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

$('pick-files').addEventListener('change', action(async (e) => setFiles(await readPicked(e.target.files))));
$('pick-folder').addEventListener('change', action(async (e) => setFiles(await readPicked(e.target.files))));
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
  action(async () => setFiles(entries.length ? await readEntries(entries) : await readPicked(plain)))();
});
$('open-zrk').addEventListener('change', action(async (e) => {
  const [file] = e.target.files;
  if (file) await showResource({ name: file.name, data: new Uint8Array(await file.arrayBuffer()) });
}));
$('palette').addEventListener('change', action(drawPreview));
$('unpack').addEventListener('click', action(runUnpack));
$('scale').addEventListener('change', action(drawPreview));
$('pick-png').addEventListener('change', action(async (e) => {
  const [file] = e.target.files;
  if (!file) return;
  picture = { name: file.name, data: new Uint8Array(await file.arrayBuffer()) };
  $('png-name').textContent = file.name;
  $('convert').disabled = false;
  $('convert-result').hidden = true;
}));
$('format').addEventListener('change', () => {
  $('x1-label').hidden = $('format').value !== 'mag';
});
$('convert').addEventListener('click', action(runConvert));

await preload();
document.body.dataset.ready = 'true';
