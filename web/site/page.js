// The page: the set of files (project.js, its panel files_panel.js), the script in the
// editor, compiled and checked as it is edited with the module's compile() and check(), and
// the report, the previews and the conversion that the module's zrktool functions give.
import { createEditor } from '../editor/editor.js';
import { $, action, drawFirstSteps, legible, listFiles, offer, paint, showFailure, withdraw } from './page_tools.js';
import { mountFiles } from './files_panel.js';
import { firstSteps, showHeaderFields } from './header_fields.js';
import { exampleFiles } from './new_project.js';
import { baseName, Project, reasonOf } from './project.js';
import { check, compile, decodeCp932, encodeCp932, encodeKeeping, headerLayout, inspect, jisForms, preload, render, sameBytes, setToolLanguage, unencodableIn, unpack, zrktool } from './zrkmake.js';
import { live, message, onLanguageChange, startLanguage, t } from './i18n.js';


// The resource file shown in the inspect section: { name, data }; what its unpacking gave.
let resource = null;
let unpacked = null;
// ---------------------------------------------------------------------------------------
// The workbench: the set of files, the script in the editor, compiled as it is edited.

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
// The resource file of the script as it stands: null while it does not compile (the
// project's zip then holds none).
let currentZrk = null;
// The script whose text the editor shows.
let shownScript = null;
// Whether the editor holds an edit not yet put into the set (live compiling rests, or is off).
let unsaved = false;

// A page that goes (a reload, a tab closed, a new build taking over) puts the editor's text
// into the set first, so that the set's own leaving stores it: registered before the set's.
// The same when another tab has stored a set.
function keepEditorText(event) {
  if (event.type === 'visibilitychange' && document.visibilityState !== 'hidden') return;
  if (!editor || !unsaved) return;
  unsaved = false;
  const script = project.scriptPath;
  if (!script) return;
  const text = editor.text();
  try {
    const bytes = encodeKeeping(text, project.file(script).data);
    written = bytes;
    ownPut = true;
    project.put(script, bytes);
  } catch {
    project.setDraft(script, text);
  } finally {
    ownPut = false;
  }
}
addEventListener('pagehide', keepEditorText);
document.addEventListener('visibilitychange', keepEditorText);

const project = await Project.open();
// Before the set another tab stored is taken, the edit here is put, so that it is either
// stored or offered back.
project.addEventListener('incoming', keepEditorText);

// How many characters without a code are marked at most (a long paste of one would
// otherwise mark every one of them).
const markLimit = 200;

const codeOf = (char) => `U+${char.codePointAt(0).toString(16).toUpperCase().padStart(4, '0')}`;

// The line (from 1) of each offset of `offsets` (ascending) in `text`.
function linesOf(text, offsets) {
  const lines = [];
  let line = 1;
  let at = 0;
  for (const offset of offsets) {
    for (let next = text.indexOf('\n', at); next !== -1 && next < offset; next = text.indexOf('\n', next + 1)) {
      line += 1;
      at = next + 1;
    }
    lines.push(line);
  }
  return lines;
}

// The characters of `text` that Shift-JIS has no code for, as editor ranges with a message,
// and as problems of the list (on their lines, the ones left out counted).
function unencodableMarks(text) {
  const { found, more } = unencodableIn(text, { limit: markLimit });
  const marks = found.map(({ from, to, char }) => ({ from, to, message: t('{code} "{char}" has no Shift-JIS code: the script cannot hold it', { code: codeOf(char), char }) }));
  const lines = linesOf(text, found.map((f) => f.from));
  const problems = marks.map((m, i) => ({ line: lines[i], severity: 'error', message: m.message, fix: unencodableFix() }));
  if (more > 0) problems.push({ line: 0, severity: 'error', message: t('and {count} more characters that have no Shift-JIS code', { count: more }) });
  return { marks, problems };
}

// The characters typed in their JIS form that the script holds as the code page's twin:
// a note on each line that has one.
function jisFormNotes(text) {
  const notes = [];
  let line = 1;
  for (const row of text.split('\n')) {
    const seen = new Set([...row].filter((char) => jisForms.has(char)));
    for (const char of seen) {
      const twin = jisForms.get(char);
      notes.push({ line, column: 0, severity: 'note', message: t('{code} "{char}" is stored as the Shift-JIS code of {twin_code} "{twin}", as Windows writes it', { code: codeOf(char), char, twin_code: codeOf(twin), twin }) });
    }
    line += 1;
  }
  return notes;
}

const unencodableFix = () => t('Remove it or type another character: the script is Shift-JIS text.');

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
    // What to do about it, as check says.
    if (d.fix) {
      const fix = document.createElement('span');
      fix.className = 'fix';
      fix.textContent = d.fix;
      item.append(fix);
    }
    return item;
  }));
}

// Marks the preview as the last good one or as out of date, with the reason. While it is out
// of date the header report (whose check speaks of the last good file) is not shown.
function markPreview(stale, reason = '') {
  const old = stale && lastGood !== null && resource === lastGood;
  $('previews').classList.toggle('stale', stale);
  $('screen-dock').classList.toggle('stale', stale);
  $('stale-note').hidden = !stale || !lastGood;
  $('stale-note').textContent = stale ? t('out of date: {reason}', { reason }) : '';
  $('report').hidden = old;
  $('report-stale').hidden = !old;
}

// What the inspect section says while it shows no file (the page's own text).
const noResource = $('zrk-name').textContent.trim();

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
  if (!editor) return;
  if (!script) {
    showNothing();
    return;
  }
  const started = performance.now();
  const number = ++refreshes;
  const text = editor.text();
  unsaved = false;
  // The script's bytes as they stand wherever its lines are unchanged (a byte 0x80 that the
  // editor shows as U+FFFD, CR LF line ends); the lines edited are encoded.
  const stored = project.file(script)?.data;
  let bytes;
  try {
    bytes = encodeKeeping(text, stored);
  } catch {
    bytes = undefined;
  }
  const unencodable = bytes === undefined ? unencodableMarks(text) : { marks: [], problems: [] };
  editor.setUnencodable(unencodable.marks);
  if (bytes === undefined) {
    // The text is kept as it is until it can be stored as bytes again.
    project.setDraft(script, text);
    currentZrk = null;
    withdraw($('download'));
    const count = unencodable.marks.length + unencodable.problems.filter((p) => p.line === 0).length;
    setStatus(count === 1
      ? t('not compiled: a character has no Shift-JIS code (marked in the script)')
      : t('not compiled: characters have no Shift-JIS code (marked in the script)'), 'error');
    $('warning-count').hidden = true;
    editor.setDiagnostics(unencodable.problems.filter((p) => p.line > 0));
    showDiagnostics(unencodable.problems);
    $('console').textContent = '';
    $('console').hidden = true;
    markPreview(true, t('the script holds a character that Shift-JIS lacks'));
    return;
  }
  if (!sameBytes(bytes, stored) || project.draftOf(script) !== undefined) {
    const before = written;
    written = bytes;
    ownPut = true;
    try {
      project.put(script, bytes);
    } catch (error) {
      written = before;
      // The set cannot take the script so long: the text stays the draft, and nothing runs.
      project.setDraft(script, text);
      withdraw($('download'));
      currentZrk = null;
      showFailure($('status'), message('not compiled'), error);
      markPreview(true, t('the script could not be put into the project'));
      return;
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
    showFailure($('status'), message('not compiled'), error);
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
  currentZrk = output ? output.data : null;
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
  const diagnostics = [...(checked.report?.diagnostics ?? []), ...jisFormNotes(text)];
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

// No script (an empty project, or its script removed): no result, no download, no screen.
function showNothing() {
  refreshes += 1;
  lastGood = null;
  currentZrk = null;
  forgetResource();
  withdraw($('download'));
  setStatus('', '');
  $('warning-count').hidden = true;
  $('console').textContent = '';
  $('console').hidden = true;
  editor?.setDiagnostics([]);
  showDiagnostics([]);
  markPreview(false);
}

// The previews and the report of a resource file are withdrawn: another project is shown.
function forgetResource() {
  resource = null;
  $('inspect-result').hidden = true;
  $('screen-dock').hidden = true;
  $('zrk-name').replaceChildren(live(noResource));
}

// An edit: compiled after typing rests, when live.
function edited() {
  unsaved = true;
  clearTimeout(liveTimer);
  liveTimer = null;
  if ($('live').checked) liveTimer = setTimeout(action(refresh), liveDelay);
}

// The set changed: the script list, the editor's text when the script is another or was
// changed elsewhere, the seed.
function showProject(what) {
  const scripts = project.files.filter((f) => /\.zrc$/i.test(f.path));
  const script = project.scriptPath;
  // Another set or another script: what the last one compiled to is not this one's.
  if (what === 'all' || script !== shownScript) {
    lastGood = null;
    currentZrk = null;
    if (resource && !resource.opened) forgetResource();
  }
  $('script').replaceChildren(...scripts.map((f) => new Option(f.path, f.path)));
  if (script) $('script').value = script;
  $('compile').disabled = script === null;
  $('compile-dock').disabled = script === null;
  $('no-script').hidden = script !== null;
  $('editor').hidden = script === null;
  $('seed').value = project.seed;
  const data = script ? project.file(script).data : null;
  if (editor && (what === 'all' || script !== shownScript || (data && !sameBytes(data, written)))) {
    written = data;
    shownScript = script;
    editor.setText(scriptText(script));
  }
}

// The text of the script `path` for the editor: what could not be stored of it, else its bytes.
function scriptText(path) {
  if (!path) return '';
  return project.draftOf(path) ?? decodeCp932(project.file(path).data);
}

const loadExample = async () => project.replace({ files: await exampleFiles(), scriptPath: 'demo.zrc' });

// The project in the address's fragment: the link leads to the same script (and images,
// when the set is small); nothing is sent anywhere.
// The link goes into a field with a Copy button; the address stays as it is, so that a
// reload opens the stored project, not the link.
async function shareProject() {
  $('share-box').hidden = true;
  try {
    const { shareLink } = await import('./share_link.js');
    const { fragment, missing } = shareLink(project);
    $('share-url').value = new URL(fragment, location.href).href;
    $('share-box').hidden = false;
    $('share-note').replaceChildren(missing.length === 0
      ? live('The link holds the project as it is now: copy it to share it.')
      : live('The link holds the script as it is now; too large for a link, these stay out: {names}', { names: missing.join(', ') }));
  } catch (error) {
    $('share-note').replaceChildren(live('no link: {reason}', { reason: error?.message ?? error }));
  }
  $('share-note').hidden = false;
}

async function copyLink() {
  const url = $('share-url').value;
  try {
    await navigator.clipboard.writeText(url);
    $('share-note').replaceChildren(live('The link is copied.'));
  } catch {
    $('share-url').select();
    $('share-note').replaceChildren(live('The link could not be copied here: it is selected, copy it with the keyboard.'));
  }
}

// Opening a link (at start, or pasted into the address of the open page): its project
// replaces the set after a question when the set holds files, with an Undo; the fragment is
// cleared either way, so that a reload keeps the edits.
async function openShared() {
  if (!location.hash.startsWith('#p=')) return;
  const hash = location.hash;
  history.replaceState(null, '', location.pathname + location.search);
  try {
    const { readShareFragment } = await import('./share_link.js');
    const { files, scriptPath, seed, missing } = readShareFragment(hash);
    const previous = project.snapshot();
    const count = previous.files.length;
    if (count > 0 && !confirm(t('Open the linked project in place of the {count} files of this project? Undo brings them back.', { count }))) {
      $('share-note').replaceChildren(live('the link was not opened: the project stays as it was'));
    } else {
      project.replace({ files, scriptPath, seed });
      const opened = missing.length === 0 ? message('opened the linked project') : message('opened the linked project; add its images: {names}', { names: missing.join(', ') });
      $('share-note').replaceChildren(live(opened));
      if (count > 0) filesPanel.offerUndo(message('{opened} in place of the {count} files of the project', { opened, count }), previous);
    }
  } catch (error) {
    $('share-note').replaceChildren(live('the link was not opened: {reason}', { reason: error?.message ?? error }));
  }
  $('share-note').hidden = false;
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
    $('report').replaceChildren(live('not read: {reason}', { reason: error?.message ?? error }));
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
  // A box that scrolls is reached by the keyboard.
  if (zoom === 'fit') $('screen-figure').removeAttribute('tabindex');
  else $('screen-figure').tabIndex = 0;
  if (zoom === 'fit') {
    canvas.style.width = '';
    canvas.style.height = '';
  } else {
    canvas.style.width = `${canvas.width * Number(zoom)}px`;
    canvas.style.height = `${canvas.height * Number(zoom) * tall}px`;
  }
}

// The header's description, read once.
let layout = null;
const notDrawn = (error) => ({ status: -1, error: t('not drawn: {reason}', { reason: error?.message ?? error }) });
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
    layout ??= await headerLayout();
    drawMotion(screen.image, firstSteps(layout, resource.data));
  }
  // The copy above the editor shows the script's own compile only.
  $('screen-dock').hidden = screen.status !== 0 || resource !== lastGood;
}

// The first steps over the screen view and in the list under it; then the copy of the
// screen above the editor.
function drawMotion(image, steps) {
  const shown = $('motion-shown').checked;
  $('motion').hidden = !shown;
  if (shown) drawFirstSteps($('motion'), steps, image);
  const range = (list) => (list.length === 1 ? `${list[0]}` : `${list[0]}..${list.at(-1)}`);
  $('first-steps').replaceChildren(...steps.map((c, j) => {
    const item = document.createElement('li');
    item.append(live('Char{number}: first step ({x}, {y}), MoveTimer {timer}; its masks allow {across} across and {down} down', {
      number: j + 1, x: c.velocityX, y: c.velocityY, timer: c.moveTimer, across: range(c.stepsX), down: range(c.stepsY),
    }));
    return item;
  }));
  copyToDock();
}

// The copy above the editor is made for the next frame, and only where it is shown (one
// column); a dock that comes into view (a window made narrow) gets its copy then.
let dockFrame = 0;
function copyToDock() {
  cancelAnimationFrame(dockFrame);
  dockFrame = requestAnimationFrame(() => {
    if (getComputedStyle($('screen-dock')).display === 'none') return;
    const mini = $('screen-mini').getContext('2d');
    mini.drawImage($('screen'), 0, 0, 640, 400);
    if (!$('motion').hidden) mini.drawImage($('motion'), 0, 0, 640, 400);
  });
}
// Its height, for what scrolls the editor into view below it.
new ResizeObserver(() => {
  const dock = $('screen-dock');
  const stuck = getComputedStyle(dock).position === 'sticky';
  document.documentElement.style.setProperty('--dock-height', `${stuck ? dock.getBoundingClientRect().height : 0}px`);
  copyToDock();
}).observe($('screen-dock'));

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
    showFailure($('unpack-status'), message('not unpacked'), error);
    return;
  }
  $('unpack-status').replaceChildren(r.status === 0 ? live('unpacked into {count} files', { count: r.files.length }) : live('refused (exit status {status})', { status: r.status }));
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

// The "Put on a disk" card's code comes when the card is first opened.
let diskCard = null;
$('disk-section').addEventListener('toggle', () => {
  if ($('disk-section').open) diskCard ??= import('./disk_card.js').then((m) => m.mountDisk($('disk-card'), { resource: () => (currentZrk ? lastGood : null), project }));
});

$('compile').addEventListener('click', action(refresh));
$('compile-dock').addEventListener('click', action(refresh));
$('live').addEventListener('change', () => {
  if ($('live').checked) edited();
});
$('script').addEventListener('change', () => project.setScript($('script').value));
$('seed').addEventListener('change', () => {
  try {
    project.setSeed($('seed').value.trim());
  } catch (error) {
    showFailure($('status'), message('the seed is unchanged'), error);
    $('seed').value = project.seed;
  }
});
$('new-seed').addEventListener('click', () => project.newSeed());
$('project-zip').addEventListener('click', action(async () => {
  const { outputPath, projectZip, zipName } = await import('./project_zip.js');
  const link = $('project-download');
  // The resource file only of the script as it stands, when it compiles.
  offer(link, zipName(project), projectZip(project, { zrk: currentZrk && project.scriptPath && { name: outputPath(project.scriptPath), data: currentZrk } }));
  link.click();
}));
$('share').addEventListener('click', action(shareProject));
$('share-copy').addEventListener('click', action(copyLink));
globalThis.addEventListener('hashchange', action(openShared));
$('unpack-open').addEventListener('click', () => {
  if (!unpacked) return;
  const scriptPath = unpacked.files.find((f) => /\.zrc$/i.test(f.name))?.name ?? null;
  project.replace({ files: unpacked.files.map((f) => ({ path: f.name, data: f.data })), scriptPath });
  $('compile-section').scrollIntoView();
});
$('screen-zoom').addEventListener('change', sizeScreen);
$('motion-shown').addEventListener('change', action(drawPreview));
$('aspect').addEventListener('change', sizeScreen);
project.addEventListener('change', (e) => {
  $('share-box').hidden = true;
  showProject(e.detail.what);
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
    $('zrk-name').replaceChildren(live('{name} could not be read ({reason})', { name: file.name, reason: reasonOf(error) }));
    return;
  }
  await showResource({ name: file.name, data, opened: true });
}));
$('palette').addEventListener('change', action(drawPreview));
$('unpack').addEventListener('click', action(runUnpack));
$('scale').addEventListener('change', action(drawPreview));

// The language: the page's texts, and zrktool's (check's diagnostics, the reports) with them.
onLanguageChange((lang) => {
  setToolLanguage(lang);
  editor?.setLabel(t('The script'));
  if (editor) action(refresh)();
});
await startLanguage($('language'));
const filesPanel = mountFiles($('files-panel'), project, { zrktool });
// The files are open where the script and the screen stand side by side (the style sheet's
// two columns); on a phone they wait below the editor, closed.
$('files-box').open = getComputedStyle(document.querySelector('main')).display === 'grid';
// What the panel says (a note, an Undo, the images missing) opens it.
new MutationObserver(() => {
  const told = [...$('files-panel').querySelectorAll('.files-note, .files-missing')].some((e) => !e.hidden);
  if (told) $('files-box').open = true;
}).observe($('files-panel'), { subtree: true, childList: true, attributes: true, attributeFilter: ['hidden'] });
// The first visit's steps, until they are closed once (shown where storage is refused).
const startClosed = 'zrkmake.start-closed';
const remembered = (write) => {
  try {
    return write ? localStorage.setItem(startClosed, '1') : localStorage.getItem(startClosed) !== null;
  } catch {
    return false;
  }
};
$('start').open = !remembered(false);
$('start').addEventListener('toggle', () => {
  if (!$('start').open) remembered(true);
});
await openShared();
if (project.files.length === 0) await loadExample();
editor = createEditor({
  parent: $('editor'),
  doc: scriptText(project.scriptPath),
  onChange: edited,
  onRun: action(refresh),
  label: t('The script'),
  // The screen above the editor, where it stays in view (a phone).
  topMargin: () => {
    const dock = $('screen-dock');
    return !dock.hidden && getComputedStyle(dock).position === 'sticky' ? dock.getBoundingClientRect().height : 0;
  },
});
written = project.scriptPath ? project.file(project.scriptPath).data : null;
shownScript = project.scriptPath;
showProject();
await preload();
await action(refresh)();
document.body.dataset.ready = 'true';
