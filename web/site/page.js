// The page: the set of files (project.js, its panel files_panel.js), the script in the
// editor, compiled and checked as it is edited with the module's compile() and check(), and
// the report, the previews and the conversion that the module's zrktool functions give.
import { createEditor } from '../editor/editor.js';
import { $, action, legible, listFiles, offer, paint, reasonOf, showFailure, withdraw } from './page_tools.js';
import { mountFiles } from './files_panel.js';
import { showHeaderFields } from './header_fields.js';
import { exampleFiles } from './new_project.js';
import { baseName, Project } from './project.js';
import { check, compile, decodeCp932, encodeCp932, headerLayout, inspect, preload, render, sameBytes, setToolLanguage, unpack, zrktool } from './zrkmake.js';
import { onLanguageChange, startLanguage, t } from './i18n.js';


// The resource file shown in the inspect section: { name, data }; what its unpacking gave.
let resource = null;
let unpacked = null;
// ---------------------------------------------------------------------------------------
// The workbench: the set of files, the script in the editor, compiled as it is edited.

const project = await Project.open();
// How long typing rests before the script is compiled again.
const liveDelay = 300;
let editor = null;
// The script's bytes as the editor last wrote them, so that the set's 'change' for them
// does not put the same text back into the editor.
let written = null;
let liveTimer = null;
// Set while the page itself puts the editor's text into the set.
let ownPut = false;
// Each refresh has a number; one that a later one overtook draws nothing.
let refreshes = 0;
let lastGood = null;

// The characters of `text` that Shift-JIS has no code for, as editor ranges with a message.
function unencodableMarks(text) {
  const marks = [];
  let at = 0;
  for (const cluster of text.match(/\P{M}\p{M}*|\p{M}+/gu) ?? []) {
    try {
      encodeCp932(cluster);
    } catch {
      const code = cluster.codePointAt(0).toString(16).toUpperCase().padStart(4, '0');
      marks.push({ from: at, to: at + cluster.length, message: `U+${code} "${cluster}" has no Shift-JIS code: the script cannot hold it` });
    }
    at += cluster.length;
  }
  return marks;
}

// Check's diagnostics (columns are bytes of the line's CP932 form, from 1) as editor ranges
// (characters of the line, from 0).
function editorDiagnostics(text, diagnostics) {
  const lines = text.split('\n');
  const charOf = (line, column) => {
    let bytes = 0;
    let chars = 0;
    for (const char of line) {
      if (bytes >= column - 1) break;
      // A character with no code stands for a byte the decoder could not read.
      try {
        bytes += encodeCp932(char).length;
      } catch {
        bytes += 1;
      }
      chars += char.length;
    }
    return chars;
  };
  return diagnostics.map((d) => {
    const line = lines[d.line - 1] ?? '';
    const whole = d.line === 0 || d.column === 0;
    const from = whole ? 0 : charOf(line, d.column);
    const to = whole ? line.length : Math.max(from + 1, charOf(line, d.end_column));
    return { line: Math.max(d.line, 1), from, to, severity: d.severity, message: d.message };
  });
}

// The severities as the list shows them.
const severityText = { error: () => t('error'), warning: () => t('warning'), note: () => t('note') };

// The list under the editor: one button per problem, which puts the cursor on its line.
function showDiagnostics(diagnostics) {
  $('diagnostics').replaceChildren(...diagnostics.map((d) => {
    const item = document.createElement('li');
    item.className = d.severity;
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'link';
    button.textContent = d.line > 0 ? t('line {line}', { line: d.line }) : t('the script');
    button.addEventListener('click', () => editor.goToLine(d.line));
    item.append(`${severityText[d.severity]?.() ?? d.severity}: `, button, ` ${d.message}`);
    return item;
  }));
}

// Marks the preview as the last good one or as out of date, with the reason.
function markPreview(stale, reason = '') {
  $('previews').classList.toggle('stale', stale);
  $('stale-note').hidden = !stale || !lastGood;
  $('stale-note').textContent = stale ? t('out of date: {reason}', { reason }) : '';
}

function setStatus(text, kind) {
  $('status').textContent = text;
  $('status').className = kind;
}

// zrkmake's console on a run that compiled: the lines other than the banner and the final
// "Compleate" are what it warned of.
function compileWarnings(text) {
  const lines = text.split('\n').filter((line) => line !== '');
  return lines.slice(1).filter((line) => line !== 'Compleate');
}

// Compiles and checks the script as the editor holds it and redraws the previews. The time
// from the start to the redrawn screen view (the compile, the check and the screen drawn) goes
// to data-refresh-ms on the body, the time until everything is shown (the markers, the
// sheet, the report) to data-settled-ms.
async function refresh() {
  clearTimeout(liveTimer);
  liveTimer = null;
  const script = project.scriptPath;
  if (!script || !editor) return;
  const started = performance.now();
  const number = ++refreshes;
  const text = editor.text();
  // A script as it came (not edited yet) compiles as its bytes stand, even where they are
  // no Shift-JIS the editor can show (a byte 0x80 shows as U+FFFD).
  const stored = project.file(script)?.data;
  const untouched = stored !== undefined && sameBytes(stored, written) && text === decodeCp932(stored);
  let bytes = untouched ? stored : undefined;
  let marks = [];
  if (bytes === undefined) {
    try {
      bytes = encodeCp932(text);
    } catch {
      marks = unencodableMarks(text);
    }
  }
  editor.setUnencodable(marks);
  if (bytes === undefined) {
    withdraw($('download'));
    setStatus(marks.length === 1
      ? t('not compiled: a character has no Shift-JIS code (marked in the script)')
      : t('not compiled: {count} characters have no Shift-JIS code (marked in the script)', { count: marks.length }), 'error');
    $('warning-count').hidden = true;
    markPreview(true, t('the script holds a character that Shift-JIS lacks'));
    return;
  }
  if (!sameBytes(bytes, stored)) {
    written = bytes;
    ownPut = true;
    try {
      project.put(script, bytes);
    } finally {
      ownPut = false;
    }
  }
  const input = project.compileInput();
  let r;
  try {
    r = await compile(input);
  } catch (error) {
    if (number !== refreshes) return;
    withdraw($('download'));
    showFailure($('status'), t('not compiled'), error);
    $('console').textContent = '';
    $('console').hidden = true;
    $('warning-count').hidden = true;
    // The problems listed were another run's.
    editor.setDiagnostics([]);
    showDiagnostics([]);
    markPreview(true, t('the compile did not run'));
    return;
  }
  if (number !== refreshes) return;
  let checked;
  try {
    checked = await check({ files: input.files, script: decodeCp932(input.args[0]), cwd: input.cwd, env: input.env });
  } catch (error) {
    checked = { report: undefined, error: String(error?.message ?? error) };
  }
  if (number !== refreshes) return;
  const output = r.status === 0 ? r.files.find((f) => /\.zrk$/i.test(decodeCp932(f.name))) : undefined;
  // The screen first, then what goes with it.
  if (output) {
    lastGood = { name: baseName(decodeCp932(output.name)), data: output.data };
    markPreview(false);
    resource = lastGood;
    await drawScreen();
    if (number !== refreshes) return;
    document.body.dataset.refreshMs = (performance.now() - started).toFixed(2);
    offer($('download'), lastGood.name, lastGood.data);
  } else {
    withdraw($('download'));
  }
  const consoleText = decodeCp932(r.console);
  const diagnostics = checked.report?.diagnostics ?? [];
  editor.setDiagnostics(editorDiagnostics(text, diagnostics));
  showDiagnostics(diagnostics);
  const warnings = diagnostics.filter((d) => d.severity === 'warning').length + (output ? compileWarnings(consoleText).length : 0);
  $('warning-count').hidden = warnings === 0;
  $('warning-count').textContent = warnings === 1 ? t('1 warning') : t('{count} warnings', { count: warnings });
  $('console').hidden = false;
  $('console').textContent = legible(consoleText);
  $('console').className = output ? (warnings > 0 ? 'console warn' : 'console') : 'console error';
  if (!output) {
    setStatus(t('not compiled (exit status {status}): the script has an error', { status: r.status }), 'error');
    markPreview(true, t('the script has an error'));
  } else {
    setStatus(t('compiled (exit status {status})', { status: r.status }), warnings > 0 ? 'warn' : 'ok');
    await showResource(lastGood, { screenDrawn: true });
  }
  if (number === refreshes) document.body.dataset.settledMs = (performance.now() - started).toFixed(2);
}

// An edit: compiled after typing rests, when live.
function edited() {
  clearTimeout(liveTimer);
  liveTimer = null;
  if ($('live').checked) liveTimer = setTimeout(action(refresh), liveDelay);
}

// The set changed: the script list, the editor's text when the script is another or was
// changed elsewhere, the seed.
function showProject() {
  const scripts = project.files.filter((f) => /\.zrc$/i.test(f.path));
  const script = project.scriptPath;
  $('script').replaceChildren(...scripts.map((f) => new Option(f.path, f.path)));
  if (script) $('script').value = script;
  $('compile').disabled = script === null;
  $('no-script').hidden = script !== null;
  $('editor').hidden = script === null;
  $('seed').value = project.seed;
  const data = script ? project.file(script).data : null;
  if (editor && data && !sameBytes(data, written)) {
    written = data;
    editor.setText(decodeCp932(data));
  }
}

const loadExample = async () => project.replace({ files: await exampleFiles(), scriptPath: 'demo.zrc' });

// The project in the address's fragment: the link leads to the same script (and images,
// when the set is small); nothing is sent anywhere.
async function shareProject() {
  try {
    const { shareLink } = await import('./share_link.js');
    const { fragment, missing } = shareLink(project);
    history.replaceState(null, '', fragment);
    navigator.clipboard?.writeText(location.href).catch(() => {});
    $('share-note').textContent = missing.length === 0
      ? t('The address now holds the project: copy it to share it.')
      : t('The address now holds the script; too large for a link, these stay out: {names}', { names: missing.join(', ') });
  } catch (error) {
    $('share-note').textContent = t('no link: {reason}', { reason: error?.message ?? error });
  }
  $('share-note').hidden = false;
}

// Opening a link: its project replaces the set, and the fragment is cleared so that a
// reload keeps the edits.
async function openShared() {
  if (!location.hash.startsWith('#p=')) return;
  try {
    const { readShareFragment } = await import('./share_link.js');
    const { files, scriptPath, seed, missing } = readShareFragment(location.hash);
    project.replace({ files, scriptPath, seed });
    $('share-note').textContent = missing.length === 0 ? t('opened the linked project') : t('opened the linked project; add its images: {names}', { names: missing.join(', ') });
  } catch (error) {
    $('share-note').textContent = t('the link was not opened: {reason}', { reason: error?.message ?? error });
  }
  $('share-note').hidden = false;
  history.replaceState(null, '', location.pathname + location.search);
}

// ---------------------------------------------------------------------------------------
// Inspect and preview.

// Shows the resource file `file`: the previews (the screen view unless `screenDrawn`), the
// report and the header fields.
async function showResource(file, { screenDrawn = false } = {}) {
  resource = file;
  $('zrk-name').textContent = file.name;
  $('inspect-result').hidden = false;
  $('unpack-result').hidden = true;
  withdraw($('unpack-download'));
  if (!screenDrawn) await drawScreen();
  await drawSheet();
  try {
    const report = await inspect(file.data, { name: file.name });
    $('report').textContent = legible(report.text + report.error);
    showHeaderFields($('header-fields'), await headerLayout(), file.data);
  } catch (error) {
    $('report').textContent = `not read: ${error?.message ?? error}`;
  }
}

// The screen view: fitted to its box or at 1:1 / 2:1, its pixels square or 1 : 1.2 as the
// 400-line monitor shows them (640 x 400 drawn 640 x 480).
function sizeScreen() {
  const canvas = $('screen');
  const zoom = $('screen-zoom').value;
  const tall = $('aspect').checked ? 1.2 : 1;
  canvas.classList.toggle('fit', zoom === 'fit');
  canvas.classList.toggle('tall', tall !== 1);
  $('screen-figure').classList.toggle('scroll', zoom !== 'fit');
  if (zoom === 'fit') {
    canvas.style.width = '';
    canvas.style.height = '';
  } else {
    canvas.style.width = `${canvas.width * Number(zoom)}px`;
    canvas.style.height = `${canvas.height * Number(zoom) * tall}px`;
  }
}

const notDrawn = (error) => ({ status: -1, error: `not drawn: ${error?.message ?? error}` });
// The last screen view drawn; the screen is shown with the sheet, so that a file whose sheet
// cannot be drawn shows neither.
let screenStatus = -1;

async function drawScreen() {
  const screen = await render(resource.data, { palette: $('palette').value, screen: true, name: resource.name }).catch(notDrawn);
  screenStatus = screen.status;
  $('inspect-result').hidden = false;
  $('screen-figure').hidden = screen.status !== 0;
  if (screen.status === 0) {
    paint($('screen'), screen.image, 1);
    sizeScreen();
  }
}

async function drawSheet() {
  const sheet = await render(resource.data, { palette: $('palette').value, name: resource.name }).catch(notDrawn);
  $('screen-figure').hidden = screenStatus !== 0 || sheet.status !== 0;
  $('preview-error').hidden = sheet.status === 0;
  $('preview-error').textContent = legible(sheet.error);
  $('sheet').hidden = sheet.status !== 0;
  if (sheet.status === 0) paint($('sheet'), sheet.image, Number($('scale').value));
}

async function drawPreview() {
  if (!resource) return;
  await drawScreen();
  await drawSheet();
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
    showFailure($('unpack-status'), t('not unpacked'), error);
    return;
  }
  $('unpack-status').textContent = r.status === 0 ? t('unpacked into {count} files', { count: r.files.length }) : t('refused (exit status {status})', { status: r.status });
  $('unpack-status').className = r.status === 0 ? 'ok' : 'error';
  $('unpack-report').textContent = legible(r.text + r.error);
  listFiles($('unpack-files'), r.files.map((f) => [f.name, f.data]));
  // The zip holds the folder that the printed command changes to.
  const { zipSync } = await import('./vendor/fflate/browser.js');
  const zip = () => zipSync(Object.fromEntries(r.files.map((f) => [`${r.folder}/${f.name}`, f.data])));
  if (r.status === 0) offer($('unpack-download'), `${r.folder}.zip`, zip());
  unpacked = r.status === 0 ? r : null;
  $('unpack-open').hidden = unpacked === null;
}

// ---------------------------------------------------------------------------------------

// The Convert card's code comes when the card is first used; a change that comes before it
// is handled once it is there.
let convertCard = null;
let convertMounted = false;
const loadConvert = () => {
  convertCard ??= import('./convert_card.js').then((m) => {
    const card = m.mountConvert({ project, editor: () => editor });
    convertMounted = true;
    return card;
  });
  return convertCard;
};
for (const type of ['pointerdown', 'focusin']) $('convert-section').addEventListener(type, loadConvert, { once: true });
$('convert-section').addEventListener('change', (event) => {
  if (!convertMounted) action(async () => (await loadConvert()).replay(event))();
}, true);

$('compile').addEventListener('click', action(refresh));
$('live').addEventListener('change', () => {
  if ($('live').checked) edited();
});
$('script').addEventListener('change', () => project.setScript($('script').value));
$('seed').addEventListener('change', () => {
  try {
    project.setSeed($('seed').value.trim());
  } catch (error) {
    showFailure($('status'), 'the seed is unchanged', error);
    $('seed').value = project.seed;
  }
});
$('new-seed').addEventListener('click', () => project.newSeed());
$('project-zip').addEventListener('click', action(async () => {
  const { outputPath, projectZip, zipName } = await import('./project_zip.js');
  const link = $('project-download');
  offer(link, zipName(project), projectZip(project, { zrk: lastGood && { name: outputPath(project.scriptPath ?? ''), data: lastGood.data } }));
  link.click();
}));
$('share').addEventListener('click', action(shareProject));
$('unpack-open').addEventListener('click', () => {
  if (!unpacked) return;
  const scriptPath = unpacked.files.find((f) => /\.zrc$/i.test(f.name))?.name ?? null;
  project.replace({ files: unpacked.files.map((f) => ({ path: f.name, data: f.data })), scriptPath });
  $('compile-section').scrollIntoView();
});
$('screen-zoom').addEventListener('change', sizeScreen);
$('aspect').addEventListener('change', sizeScreen);
project.addEventListener('change', () => {
  showProject();
  // The editor's own text is being compiled; any other change compiles at once.
  if (!ownPut) action(refresh)();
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
    $('zrk-name').textContent = t('{name} could not be read ({reason})', { name: file.name, reason: reasonOf(error) });
    return;
  }
  await showResource({ name: file.name, data });
}));
$('palette').addEventListener('change', action(drawPreview));
$('unpack').addEventListener('click', action(runUnpack));
$('scale').addEventListener('change', action(drawPreview));

// The language: the page's texts, and zrktool's (check's diagnostics, the reports) with them.
onLanguageChange((lang) => {
  setToolLanguage(lang);
  if (editor) action(refresh)();
});
startLanguage($('language'));
mountFiles($('files-panel'), project, { zrktool });
await openShared();
if (project.files.length === 0) await loadExample();
editor = createEditor({
  parent: $('editor'),
  doc: project.scriptPath ? decodeCp932(project.file(project.scriptPath).data) : '',
  onChange: edited,
  onRun: action(refresh),
  label: 'The script',
});
written = project.scriptPath ? project.file(project.scriptPath).data : null;
showProject();
await preload();
await action(refresh)();
document.body.dataset.ready = 'true';
