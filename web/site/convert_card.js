// The Convert card, loaded when first used: PNG pictures converted on one palette (chosen,
// given as values, from a file, from the set's script or a MAG of the set), the preview in
// the palette the set uses, the results added to the project and their lines put into the
// script in the editor.
import { $, action, offer, paint, showFailure, legible, withdraw } from './page_tools.js';
import { live, message } from './i18n.js';
import { baseName, folderOf, reasonOf } from './project.js';
import { zipSync } from './vendor/fflate/browser.js';
import { convertSet, decodeCp932, encodeCp932 } from './zrkmake.js';

let project;
let editor;
// The pictures picked and the palette files picked for them: { name, data }.
let pictures = [];
let paletteFiles = [];
// The last conversion that succeeded.
let converted = null;

// The project's other files in the folder of `path`, named as a script there names them.
function filesBeside(path) {
  const folder = folderOf(path);
  return project.files
    .filter((f) => f.path !== path && f.path.startsWith(folder) && !f.path.slice(folder.length).includes('/'))
    .map((f) => ({ name: baseName(f.path), data: f.data }));
}

// The options of the convert section as convertSet() takes them; a text given where a
// palette file was asked for, or the other way round, is left out, as its control is hidden.
function convertOptions() {
  const options = { preview: true };
  const format = $('format').value;
  if (format === 'mag') options.x1 = $('x1').value.trim();
  const kind = $('palette-kind').value;
  if (kind === 'values') options.palette = $('palette-values').value.trim();
  if (kind === 'script' || kind === 'set-mag') {
    // The set's script (with the images it names) or one of the set's MAG images.
    const chosen = kind === 'script' ? project.scriptPath : $('palette-set-file').value;
    const source = project.file(chosen);
    if (source) options.palette = { name: baseName(chosen), data: source.data, files: kind === 'script' ? filesBeside(chosen) : [] };
  }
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
  $('convert-add').hidden = true;
  $('convert-insert').hidden = true;
  $('convert-note').hidden = true;
  converted = null;
  const kind = $('palette-kind').value;
  if ((kind === 'script' && !project.scriptPath) || (kind === 'set-mag' && !project.file($('palette-set-file').value))) {
    showFailure($('convert-status'), message('not converted'), kind === 'script' ? message('the set has no script') : message('the set has no MAG image'));
    return;
  }
  if (kind === 'file' && paletteFiles.length === 0) {
    showFailure($('convert-status'), message('not converted'), message('pick the palette file (a .zrc with the MAG it names, a .mag or a .png)'));
    return;
  }
  let r;
  try {
    r = await convertSet(pictures, format, convertOptions());
  } catch (error) {
    showFailure($('convert-status'), message('not converted'), error);
    return;
  }
  const ok = r.status === 0;
  $('convert-status').replaceChildren(ok
    ? (r.files.length === 1 ? live('converted 1 picture') : live('converted {count} pictures', { count: r.files.length }))
    : live('refused (exit status {status})', { status: r.status }));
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
  converted = r;
  $('convert-add').hidden = false;
  $('convert-insert').hidden = !project.scriptPath;
  showPreview(r.preview);
}

function showPreview(preview) {
  if (!preview) return;
  paint($('converted'), preview, 2);
  $('converted').style.height = '';
  $('converted-figure').hidden = false;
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
      note.replaceChildren(live('{name} could not be read ({reason})', { name: file.name, reason: reasonOf(error) }));
      note.hidden = false;
      return null;
    }
  }
  return read;
}

function showPaletteControls() {
  const kind = $('palette-kind').value;
  const mags = project.files.filter((f) => /\.mag$/i.test(f.path)).map((f) => f.path);
  const keep = $('palette-set-file').value;
  $('palette-set-file').replaceChildren(...mags.map((path) => new Option(path, path)));
  if (mags.includes(keep)) $('palette-set-file').value = keep;
  $('palette-set-label').hidden = kind !== 'set-mag';
  $('palette-file-label').hidden = kind !== 'file';
  $('palette-file-name').hidden = kind !== 'file' || $('palette-file-name').textContent === '';
  $('palette-values-label').hidden = kind !== 'values';
}



// The converted images, beside the script, into the set (one of the same name is replaced).
function addToProject() {
  if (!converted) return;
  const folder = folderOf(project.scriptPath ?? '');
  const { replaced, refused } = project.add(converted.files.map((f) => ({ path: folder + f.name, data: f.data })));
  const parts = [live('added {names} to the project', { names: converted.files.map((f) => f.name).join(', ') })];
  if (replaced.length > 0) parts.push('; ', live('replaced {names}', { names: replaced.join(', ') }));
  if (refused.length > 0) parts.push('; ', live('refused {names}', { names: refused.map((r) => `${r.path} (${r.reason})`).join(', ') }));
  $('convert-note').replaceChildren(...parts);
  $('convert-note').hidden = false;
}

// The script's text with `next` in place of `text`, as one change: only the lines that differ.
function changeOf(text, next) {
  let from = 0;
  while (from < text.length && from < next.length && text[from] === next[from]) from++;
  let end = 0;
  while (end < text.length - from && end < next.length - from && text[text.length - 1 - end] === next[next.length - 1 - end]) end++;
  return { from, to: text.length - end, insert: next.slice(from, next.length - end) };
}

// The pictures put into the script's set as `zrktool convert --into` puts them: new FileName
// lines on numbers the script leaves free, the pictures on the set's palette (or, with a
// palette picked for them, that palette as the script's one SetPalet), the script changed in
// the editor as one edit that undo takes back, and the images added beside it.
async function insertLines() {
  const scriptPath = project.scriptPath;
  if (!converted || !scriptPath || pictures.length === 0) return;
  const view = editor().view;
  const text = view.state.doc.toString();
  // The bytes the page compiles: the file's own while the editor holds its text.
  const stored = project.file(scriptPath)?.data;
  let data = stored && decodeCp932(stored) === text ? stored : undefined;
  if (!data) {
    try {
      data = encodeCp932(text);
    } catch {
      showFailure($('convert-status'), message('not put into the script'), message('the script holds a character that Shift-JIS lacks'));
      return;
    }
  }
  const kind = $('palette-kind').value;
  // A palette picked for the pictures becomes the set's; else they take the set's own.
  const repalette = kind === 'values' || kind === 'file' || kind === 'set-mag';
  const options = convertOptions();
  if (!repalette) delete options.palette;
  options.into = { name: baseName(scriptPath), data, files: filesBeside(scriptPath) };
  options.repalette = repalette;
  let r;
  try {
    r = await convertSet(pictures, $('format').value, options);
  } catch (error) {
    showFailure($('convert-status'), message('not put into the script'), error);
    return;
  }
  if (r.status !== 0) {
    $('convert-status').replaceChildren(live('not put into the script (exit status {status})', { status: r.status }));
    $('convert-status').className = 'error';
    $('convert-messages').textContent = legible(r.error);
    $('convert-messages').hidden = r.error === '';
    return;
  }
  // Undo takes the lines back; the editor's text is what the page compiles next.
  view.dispatch({ changes: changeOf(text, decodeCp932(r.script).replace(/\r\n?/g, '\n')), userEvent: 'input' });
  const folder = folderOf(scriptPath);
  project.add(r.files.map((f) => ({ path: folder + f.name, data: f.data })));
  converted = r;
  $('convert-status').replaceChildren(r.files.length === 1
    ? live('put 1 picture into the set')
    : live('put {count} pictures into the set', { count: r.files.length }));
  $('convert-status').className = 'ok';
  $('convert-warnings-box').hidden = r.error === '';
  $('convert-warnings').textContent = legible(r.error);
  $('setpalet').textContent = legible(r.text.replace(/\n$/, ''));
  if (r.palette) showSwatch(r.palette);
  showPreview(r.preview);
  const done = r.text.split('\n').filter((line) => line !== '').at(-1);
  $('convert-note').replaceChildren(`${done}; `, live('added {names} to the project (undo in the script takes the lines back)', { names: r.files.map((f) => f.name).join(', ') }));
  $('convert-note').hidden = false;
}

const handlers = {
  'pick-png': async (e) => {
    if (e.target.files.length === 0) return;
    $('convert-result').hidden = true;
    withdraw($('convert-download'));
    const read = await readInputs(e.target.files, $('png-name'));
    pictures = read ?? [];
    if (read) $('png-name').textContent = read.map((f) => f.name).join(', ');
    $('convert').disabled = pictures.length === 0;
  },
  'palette-file': async (e) => {
    if (e.target.files.length === 0) return;
    const read = await readInputs(e.target.files, $('palette-file-name'));
    paletteFiles = read ?? [];
    if (read) $('palette-file-name').textContent = read.map((f) => f.name).join(', ');
    showPaletteControls();
  },
  'palette-kind': showPaletteControls,
  format: () => {
    $('x1-label').hidden = $('format').value !== 'mag';
  },
  dither: () => {
    $('strength-label').hidden = $('dither').value !== 'fs';
  },
};

// Wires the card to `project` and to the editor (`editor()` gives it); returns { replay }:
// an event that came before the card was loaded, handled as its control's own.
export function mountConvert(deps) {
  ({ project, editor } = deps);
  for (const [id, handler] of Object.entries(handlers)) $(id).addEventListener('change', action(handler));
  $('convert').addEventListener('click', action(runConvert));
  $('convert-add').addEventListener('click', action(addToProject));
  $('convert-insert').addEventListener('click', action(insertLines));
  project.addEventListener('change', showPaletteControls);
  showPaletteControls();
  return { replay: async (event) => handlers[event.target.id]?.(event) };
}
