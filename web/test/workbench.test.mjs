// The workbench in headless Chromium, driven as a user drives it: typing into the editor
// compiles to the native file of the same text, check's markers come and go with a mistake,
// characters Shift-JIS lacks are marked and stop the compile, the project outlives a reload,
// works offline, travels by link and by zip, and the page fits a phone and a desktop with
// every button clickable.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { unzipSync } from '../node_modules/fflate/esm/index.mjs';
import { act as actOn, findChromium, launch, reloadedOffline, serve, watchedPage } from './browser.mjs';
import { decode as decodePng, encode as encodePng } from '../node_modules/fast-png/lib/index.js';
import { exampleFiles, nativeMissing, requireOrSkip, runNative, siteDir, text, web, zrkmakePath, zrktoolPath } from './support.mjs';

const noBrowser = requireOrSkip(findChromium() ? false : 'no chromium on PATH (apt-get install chromium) and CHROMIUM not set');
const example = Object.fromEntries(exampleFiles().map((f) => [f.name, f.data]));
const demo = text(example['demo.zrc']);

let server;
let chrome;
let page;
let requests = [];
let problems = [];
const scratch = mkdtempSync(join(tmpdir(), 'zrk-bench-'));

before(async () => {
  if (noBrowser) return;
  server = await serve(siteDir);
  chrome = await launch();
  ({ page, requests, problems } = await watchedPage(chrome.browser));
  await page.setViewport({ width: 1280, height: 900 });
  await page.goto(`${server.origin}/`);
  await page.waitForSelector('body[data-ready="true"]');
});

after(async () => {
  await chrome?.close();
  await server?.close();
  rmSync(scratch, { recursive: true, force: true });
});

// Does `doIt` and waits until the page has compiled (and shown) what it led to.
const act = (doIt) => actOn(page, doIt);

const textOf = (selector) => page.$eval(selector, (e) => e.textContent);
const editorLines = () => page.$$eval('#editor .cm-line', (ls) => ls.map((l) => l.textContent));

function offered(selector) {
  return page.$eval(selector, async (a) => {
    if (a.hidden || !a.href) return null;
    return [...new Uint8Array(await (await fetch(a.href)).arrayBuffer())];
  }).then((b) => (b ? Uint8Array.from(b) : null));
}

// Puts the cursor at the end of the editor's line that starts with `start` (a real click on
// it, then End) and types `keys`: strings typed, names (Backspace, Home) pressed.
async function typeAt(start, ...keys) {
  const index = (await editorLines()).findIndex((l) => l.startsWith(start));
  assert.ok(index >= 0, `no line starts with ${start}`);
  const line = (await page.$$('#editor .cm-line'))[index];
  await line.click();
  await page.keyboard.press('End');
  for (const k of keys) {
    if (/^[A-Z][a-zA-Z]+$/.test(k)) await page.keyboard.press(k);
    else await page.keyboard.type(k);
  }
}

// Types as typeAt does and waits for the live compile that follows.
const edit = (start, ...keys) => act(() => typeAt(start, ...keys));

// The example's files with the script's text replaced.
const withScript = (script) => Object.entries({ ...example, 'demo.zrc': web.encodeCp932(script) }).map(([name, data]) => ({ name, data }));

async function newExample() {
  await act(() => page.evaluate(() => {
    const panel = document.getElementById('files-panel');
    panel.querySelector('select').value = 'example';
    [...panel.querySelectorAll('button')].find((b) => b.textContent === 'New project').click();
  }));
}

test('typing into the editor offers the native compile of the same text at the same seed', { skip: noBrowser || nativeMissing }, async (t) => {
  const cases = [
    ['a letter', ['X'], demo.replace('Message = Night-sea-demo', 'Message = Night-sea-demoX')],
    ['Japanese', ['夜の海'], demo.replace('Message = Night-sea-demo', 'Message = Night-sea-demo夜の海')],
    ['a digit taken back and another', ['Backspace', '7'], demo.replace('Char1DispMinY = 48', 'Char1DispMinY = 47')],
  ];
  for (const [what, keys, script] of cases) {
    await t.test(what, async () => {
      await newExample();
      const seed = await page.$eval('#seed', (s) => s.value);
      await edit(script === cases[2][2] ? 'Char1DispMinY' : 'Message =', ...keys);
      assert.equal(await textOf('#status'), 'compiled (exit status 0)');
      const native = runNative(zrkmakePath, ['demo.zrc'], withScript(script), { SOURCE_DATE_EPOCH: seed });
      assert.equal(native.status, 0, text(native.stdout));
      assert.deepEqual(await offered('#download'), native.files['demo.zrk']);
    });
  }
});

test('the seed stays while editing; New seed draws another and the compile follows it', { skip: noBrowser || nativeMissing }, async () => {
  await newExample();
  const seed = await page.$eval('#seed', (s) => s.value);
  await edit('Message =', 'A');
  await edit('Message =', 'Backspace');
  assert.equal(await page.$eval('#seed', (s) => s.value), seed);
  await act(() => page.click('#new-seed'));
  const drawn = await page.$eval('#seed', (s) => s.value);
  assert.match(drawn, /^\d+$/);
  assert.notEqual(drawn, seed);
  const native = runNative(zrkmakePath, ['demo.zrc'], withScript(demo), { SOURCE_DATE_EPOCH: drawn });
  assert.deepEqual(await offered('#download'), native.files['demo.zrk']);
});

test('a misspelt key is marked on its line with check\'s message; the fix takes the marks away', { skip: noBrowser }, async () => {
  await newExample();
  const seed = await page.$eval('#seed', (s) => s.value);
  const good = await offered('#download');
  // "Desiner" becomes "Designer".
  await edit('Desiner', 'Home', 'ArrowRight', 'ArrowRight', 'ArrowRight', 'ArrowRight', 'g');
  const script = demo.replace('Desiner = zrkmake', 'Designer = zrkmake');
  const files = withScript(script);
  const checked = await web.check({ files, script: 'demo.zrc', env: { SOURCE_DATE_EPOCH: seed } });
  const wrong = checked.report.diagnostics.find((d) => d.severity === 'error');
  assert.equal(wrong.line, 5);
  const lineOf = (selector) => page.$$eval('#editor .cm-line', (ls, sel) => ls.map((l, i) => (l.querySelector(sel) ? i + 1 : 0)).filter(Boolean), selector);
  assert.deepEqual(await lineOf('.cm-lintRange-error'), [5]);
  // The gutter's marker stands beside line 5.
  const marker = await page.$eval('.cm-lint-marker-error', (m) => m.getBoundingClientRect().top);
  const fifth = await page.$$eval('#editor .cm-line', (ls) => ls[4].getBoundingClientRect().top);
  assert.ok(Math.abs(marker - fifth) < 4, `the marker at ${marker}, line 5 at ${fifth}`);
  // The underline covers the key, no more and no less.
  assert.deepEqual(await page.$$eval('.cm-lintRange-error', (ms) => ms.map((m) => m.textContent)), ['Designer']);
  assert.equal(await textOf('#diagnostics li.error'), `error: line 5 ${wrong.message}${wrong.fix}`);
  assert.equal(await textOf('#diagnostics li.error .fix'), wrong.fix);
  assert.equal(await textOf('#status'), 'not compiled (exit status 255): the script has an error');
  // Nothing on the page claims more than is true: the header report of the last good file
  // (whose check found no problems) is not shown, and the files panel, whose images cannot
  // be listed while the script does not read, says so in English.
  assert.doesNotMatch(await page.$eval('#inspect-section', (e) => e.innerText), /check: no problems/);
  assert.equal(await page.$eval('#report-stale', (e) => e.hidden), false);
  await page.waitForFunction(() => !document.getElementById('files-panel').dataset.depsPending);
  assert.deepEqual(await page.$eval('.files-missing', (box) => [box.hidden, box.querySelector('h3').hidden, box.innerText.trim()]),
    [false, true, 'The images the script names are listed once zrkmake can read the script (see its problems).']);
  assert.equal(await offered('#download'), null);
  // The last good picture stays, marked out of date.
  assert.equal(await page.$eval('#previews', (e) => e.classList.contains('stale')), true);
  assert.equal(await page.$eval('#stale-note', (e) => e.hidden), false);
  assert.equal(await textOf('#stale-note'), 'out of date: the script has an error');
  // The list leads to the line: the cursor there, the focus in the editor.
  await page.click('#diagnostics li.error button');
  const at = await page.evaluate(() => {
    const s = getSelection();
    return { focused: document.activeElement.classList.contains('cm-content'), line: s.anchorNode.parentElement.closest('.cm-line').textContent };
  });
  assert.deepEqual(at, { focused: true, line: 'Designer = zrkmake' });

  await edit('Designer', 'Home', 'ArrowRight', 'ArrowRight', 'ArrowRight', 'ArrowRight', 'ArrowRight', 'Backspace');
  assert.deepEqual(await lineOf('.cm-lintRange-error'), []);
  assert.equal(await page.$$eval('.cm-lint-marker-error', (ms) => ms.length), 0);
  assert.equal(await page.$eval('#previews', (e) => e.classList.contains('stale')), false);
  assert.equal(await page.$eval('#stale-note', (e) => e.hidden), true);
  assert.match(await textOf('#report'), /check: no problems\n$/);
  assert.equal(await page.$eval('#report', (e) => e.hidden), false);
  assert.deepEqual(await offered('#download'), good);
});

test('underlines stand on the characters check marks, after Japanese text too', { skip: noBrowser }, async () => {
  await newExample();
  // 42 bytes of text: check marks the 10 past the first 32, the last 5 characters.
  await edit('Message =', ...Array(14).fill('Backspace'), '夜の海'.repeat(7));
  assert.deepEqual(await page.$$eval('.cm-lintRange-warning', (ms) => ms.map((m) => m.textContent)), ['の海夜の海']);
});

test('the line after a text key is highlighted as a line of its own', { skip: noBrowser }, async () => {
  await newExample();
  // The key of each line as drawn: its colour, and that of "CharNo" (a line before any text).
  const keyColour = (start) => page.$$eval('#editor .cm-line', (ls, s) => {
    const line = ls.find((l) => l.textContent.startsWith(s));
    return getComputedStyle(line.querySelector('span')).color;
  }, start);
  const key = await keyColour('CharNo');
  assert.notEqual(key, await page.$eval('#editor .cm-content', (c) => getComputedStyle(c).color));
  // Message= and Desiner= take the rest of their line as text; the lines after them begin
  // with keys again.
  assert.equal(await keyColour('Desiner'), key);
  assert.equal(await keyColour('FileName1'), key);
});

test('a character Shift-JIS lacks is marked where it is and nothing compiles until it goes', { skip: noBrowser }, async () => {
  await newExample();
  const good = await offered('#download');
  await edit('Message =', '😀');
  const message = 'U+1F600 "😀" has no Shift-JIS code: the script cannot hold it';
  assert.deepEqual(await page.$$eval('.cm-unencodable', (ms) => ms.map((m) => [m.textContent, m.title])), [['😀', message]]);
  // In the list of problems with its line, and no console of the text before.
  assert.deepEqual(await page.$$eval('#diagnostics li', (items) => items.map((i) => i.textContent)),
    [`error: line 4 ${message}Remove it or type another character: the script is Shift-JIS text.`]);
  assert.equal(await page.$eval('#console', (c) => c.hidden), true);
  assert.equal(await textOf('#status'), 'not compiled: a character has no Shift-JIS code (marked in the script)');
  assert.equal(await textOf('#stale-note'), 'out of date: the script holds a character that Shift-JIS lacks');
  assert.equal(await offered('#download'), null);
  await edit('Message =', 'Backspace');
  assert.equal(await page.$$eval('.cm-unencodable', (ms) => ms.length), 0);
  assert.deepEqual(await offered('#download'), good);
});

test('the project outlives a reload; a removed image is an error of the script; a dropped file replaces its namesake', { skip: noBrowser || nativeMissing }, async () => {
  await newExample();
  await edit('Message =', '夜');
  // The lines the editor shows from the top (it draws the lines in view).
  const edited = (await editorLines()).slice(0, 10);
  assert.equal(edited[3], 'Message = Night-sea-demo夜');
  await page.reload();
  await page.waitForSelector('body[data-ready="true"]');
  assert.deepEqual((await editorLines()).slice(0, 10), edited);

  await act(() => page.click('#files-panel button[aria-label="Remove orb.mag"]'));
  assert.equal(await textOf('#status'), 'not compiled (exit status 255): the script has an error');
  assert.match(await textOf('#console'), /Error : Can't open \[orb\.mag\]\n$/);
  const listed = await page.$$eval('#diagnostics li.error', (items) => items.map((i) => i.textContent));
  assert.ok(listed.some((l) => l.startsWith('error: line 9 ')), listed.join('\n'));

  // orb.mag back, and fish1.pck dropped with fish2.pck's bytes.
  await act(() => page.$eval('#files-panel', (zone, files) => {
    const dt = new DataTransfer();
    for (const [name, bytes] of files) dt.items.add(new File([Uint8Array.from(bytes)], name));
    zone.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
  }, [['orb.mag', [...example['orb.mag']]], ['fish1.pck', [...example['fish2.pck']]]]));
  assert.equal(await textOf('#files-panel .files-note'), 'replaced fish1.pck');
  const seed = await page.$eval('#seed', (s) => s.value);
  const files = withScript(demo.replace('Message = Night-sea-demo', 'Message = Night-sea-demo夜')).map((f) => (f.name === 'fish1.pck' ? { ...f, data: example['fish2.pck'] } : f));
  const native = runNative(zrkmakePath, ['demo.zrc'], files, { SOURCE_DATE_EPOCH: seed });
  assert.deepEqual(await offered('#download'), native.files['demo.zrk']);
});

test('a link and a zip carry the script byte for byte; the zip opens again; offline, the page compiles', { skip: noBrowser }, async () => {
  await newExample();
  await edit('Message =', '夜の海');
  await act(() => page.click('#project-zip'));
  const zipBytes = await offered('#project-download');
  const zipped = unzipSync(zipBytes);
  const script = zipped['demo.zrc'];
  assert.deepEqual(script, web.encodeCp932(demo.replace('Message = Night-sea-demo', 'Message = Night-sea-demo夜の海')));
  const zrk = await offered('#download');
  assert.deepEqual(zipped['demo.zrk'], zrk);

  await act(() => page.click('#share'));
  const link = await page.$eval('#share-url', (field) => field.value);
  assert.match(link, /#p=/);
  assert.equal(await page.evaluate(() => location.hash), '', 'the address is left as it was');
  await newExample();
  await page.goto('about:blank');
  await page.goto(link);
  await page.waitForSelector('body[data-ready="true"]');
  await act(() => page.click('#project-zip'));
  assert.deepEqual(unzipSync(await offered('#project-download'))['demo.zrc'], script);
  assert.deepEqual(await offered('#download'), zrk);

  // The zip, picked in the files panel, is the project again.
  await newExample();
  const path = join(scratch, 'demo.zip');
  writeFileSync(path, zipBytes);
  await act(async () => (await page.$('#files-panel input[type=file]:not([webkitdirectory])')).uploadFile(path));
  assert.deepEqual(await offered('#download'), zrk);

  await reloadedOffline(page, server, async () => {
    assert.equal(await textOf('#status'), 'compiled (exit status 0)');
    assert.deepEqual(await offered('#download'), zrk);
  });
});

test('a set with no script says why it cannot compile; an unpacked file opens as the project', { skip: noBrowser }, async () => {
  await newExample();
  await act(() => page.evaluate(() => {
    const panel = document.getElementById('files-panel');
    panel.querySelector('select').value = 'empty';
    [...panel.querySelectorAll('button')].find((b) => b.textContent === 'New project').click();
  }));
  // Nothing of the example's compile stays: no status, download, console or screen.
  assert.deepEqual(await page.evaluate(() => ['status', 'download', 'console', 'inspect-result', 'screen-dock', 'diagnostics']
    .map((id) => document.getElementById(id)).map((e) => (e.hidden || e.getClientRects().length === 0 ? '' : e.textContent))),
  ['', '', '', '', '', '']);
  const path = join(scratch, 'fish1.pck');
  writeFileSync(path, example['fish1.pck']);
  await act(async () => (await page.$('#files-panel input[type=file]:not([webkitdirectory])')).uploadFile(path));
  assert.equal(await page.$eval('#compile', (b) => b.disabled), true);
  assert.equal(await page.$eval('#no-script', (e) => e.hidden), false);
  assert.equal(await textOf('#no-script'), 'The set has no script (.zrc): start a new project or add one to compile.');

  const zrk = join(scratch, 'night.zrk');
  const demoZrk = (await web.compile({ files: withScript(demo), args: ['demo.zrc'], env: { SOURCE_DATE_EPOCH: '0' } })).files[0].data;
  writeFileSync(zrk, demoZrk);
  await act(async () => (await page.$('#open-zrk')).uploadFile(zrk));
  await act(() => page.click('#unpack'));
  const unpacked = await web.unpack(demoZrk, { name: 'night.zrk' });
  await act(() => page.click('#unpack-open'));
  assert.deepEqual(await page.$$eval('#files-panel tbody tr td:first-child', (cells) => cells.map((c) => c.textContent)),
    unpacked.files.map((f) => f.name).sort());
  assert.equal(await page.$eval('#script', (s) => s.value), unpacked.files.find((f) => f.name.endsWith('.zrc')).name);
  assert.equal(await textOf('#status'), 'compiled (exit status 0)');
});

test('Convert works on the project: the script\'s palette, the results added, the lines put into the script and taken back', { skip: noBrowser || nativeMissing }, async () => {
  await newExample();
  const data = new Uint8Array(16 * 8 * 3);
  for (let i = 0; i < 16 * 8; i++) data.set([(i % 16) * 16, Math.floor(i / 16) * 32, 128], 3 * i);
  const png = encodePng({ width: 16, height: 8, depth: 8, channels: 3, data });
  const path = join(scratch, 'wave.png');
  writeFileSync(path, png);
  await act(async () => (await page.$('#pick-png')).uploadFile(path));
  await page.select('#format', 'pck');
  await page.select('#palette-kind', 'script');
  await act(() => page.click('#convert'));
  assert.equal(await textOf('#convert-status'), 'converted 1 picture');
  // The palette the script gives (SetPalet = ghost1.mag), as the command line takes it.
  const native = runNative(zrktoolPath, ['convert', '--format', 'pck', '--palette', 'demo.zrc', '--', 'wave.png'],
    [...Object.entries(example).map(([name, d]) => ({ name, data: d })), { name: 'wave.png', data: png }]);
  assert.equal(native.status, 0, text(native.stderr));
  assert.deepEqual(await offered('#convert-download'), native.files['wave.pck']);
  assert.equal(await textOf('#setpalet'), text(native.stdout).replace(/\n$/, ''));

  await act(() => page.click('#convert-add'));
  assert.equal(await textOf('#convert-note'), 'added wave.pck to the project');
  assert.ok((await page.$$eval('#files-panel tbody tr td:first-child', (cells) => cells.map((c) => c.textContent))).includes('wave.pck'));

  // Into the script as convert --into puts it: FileName8 after FileName7, the set's palette kept.
  const before = (await editorLines()).slice(0, 20);
  await act(() => page.click('#convert-insert'));
  const into = runNative(zrktoolPath, ['convert', '--format', 'pck', '--into', 'demo.zrc', '--', 'wave.png'],
    [...Object.entries(example).map(([name, d]) => ({ name, data: d })), { name: 'wave.png', data: png }]);
  assert.equal(into.status, 0, text(into.stderr));
  assert.deepEqual((await editorLines()).slice(0, 20), text(into.files['demo.zrc']).split('\n').slice(0, 20));
  assert.equal(await textOf('#convert-note'), 'demo.zrc: 1 FileName line added; its palette kept; added wave.pck to the project (undo in the script takes the lines back)');
  await act(async () => {
    await page.focus('#editor .cm-content');
    await page.keyboard.down('Control');
    await page.keyboard.press('z');
    await page.keyboard.up('Control');
  });
  assert.deepEqual((await editorLines()).slice(0, 20), before);
});

// A 12 x 10 cat on a clear ground in colours of the example's palette (ghost1.mag): orange fur
// (#FF4433), green eyes (#44EE66), a violet nose (#CC44EE); the C++ test draws the same.
function catPng() {
  const rows = ['#..........#', '##........##', '############', '############', '##E######E##',
    '############', '#####NN#####', '############', '.##########.', '..########..'];
  const colours = { '#': [0xFF, 0x44, 0x33, 255], E: [0x44, 0xEE, 0x66, 255], N: [0xCC, 0x44, 0xEE, 255], '.': [0, 0, 0, 0] };
  const data = new Uint8Array(12 * 10 * 4);
  rows.forEach((row, y) => [...row].forEach((c, x) => data.set(colours[c], 4 * (y * 12 + x))));
  return { png: encodePng({ width: 12, height: 10, depth: 8, channels: 4, data }), data };
}

test('a picture redrawn and put into the script again replaces its earlier conversion on the same FileName line', { skip: noBrowser || nativeMissing }, async () => {
  await newExample();
  const exampleList = Object.entries(example).map(([name, d]) => ({ name, data: d }));
  const cat = catPng();
  // The same cat with its nose turned to the eyes' green: redrawn, under the same name.
  const redrawn = catPng();
  for (let i = 0; i < 12 * 10; i++) {
    if (redrawn.data[4 * i] === 0xCC) redrawn.data.set([0x44, 0xEE, 0x66, 255], 4 * i);
  }
  const png = encodePng({ width: 12, height: 10, depth: 8, channels: 4, data: redrawn.data });
  await page.select('#format', 'pck');
  await page.select('#palette-kind', 'choose');
  // Each under a folder of its own (a file input takes a path it holds already as no change).
  for (const [folder, picture] of [['drawn', cat.png], ['redrawn', png]]) {
    mkdirSync(join(scratch, folder), { recursive: true });
    const path = join(scratch, folder, 'cat.png');
    writeFileSync(path, picture);
    await act(async () => (await page.$('#pick-png')).uploadFile(path));
    await act(() => page.click('#convert'));
    await act(() => page.click('#convert-insert'));
    assert.equal(await textOf('#convert-status'), 'put 1 picture into the set');
  }
  assert.match(await textOf('#convert-note'), /^demo\.zrc: 0 FileName lines added; its palette kept; /);
  // As the command line does it: the first conversion, then the redrawn one into that set.
  const first = runNative(zrktoolPath, ['convert', '--format', 'pck', '--into', 'demo.zrc', '--', 'cat.png'],
    [...exampleList, { name: 'cat.png', data: cat.png }]);
  assert.equal(first.status, 0, text(first.stderr));
  const again = runNative(zrktoolPath, ['convert', '--format', 'pck', '--into', 'demo.zrc', '--', 'cat.png'],
    [...exampleList, { name: 'demo.zrc', data: first.files['demo.zrc'] }, { name: 'cat.pck', data: first.files['cat.pck'] }, { name: 'cat.png', data: png }]);
  assert.equal(again.status, 0, text(again.stderr));
  assert.equal(text(again.stdout), 'FileName8=cat.pck\ndemo.zrc: 0 FileName lines added; its palette kept\n');
  assert.deepEqual(again.files['demo.zrc'], first.files['demo.zrc']);
  assert.notDeepEqual(again.files['cat.pck'], first.files['cat.pck']);
  await act(() => page.click('#project-zip'));
  const zipped = unzipSync(await offered('#project-download'));
  assert.deepEqual(zipped['demo.zrc'], again.files['demo.zrc']);
  assert.deepEqual(zipped['cat.pck'], again.files['cat.pck']);
});

test('a cat put into the example keeps the fish, the ball, the star and the ghost in their colours and shows in the set\'s palette', { skip: noBrowser || nativeMissing }, async () => {
  await newExample();
  const before = await offered('#download');
  const cat = catPng();
  const path = join(scratch, 'cat.png');
  writeFileSync(path, cat.png);
  await act(async () => (await page.$('#pick-png')).uploadFile(path));
  await page.select('#format', 'pck');
  await page.select('#palette-kind', 'choose');
  await act(() => page.click('#convert'));
  await act(() => page.click('#convert-insert'));
  assert.equal(await textOf('#convert-status'), 'put 1 picture into the set');
  const exampleList = Object.entries(example).map(([name, d]) => ({ name, data: d }));
  const into = runNative(zrktoolPath, ['convert', '--format', 'pck', '--into', 'demo.zrc', '--', 'cat.png'],
    [...exampleList, { name: 'cat.png', data: cat.png }]);
  assert.equal(into.status, 0, text(into.stderr));
  await act(() => page.click('#project-zip'));
  const zipped = unzipSync(await offered('#project-download'));
  assert.deepEqual(zipped['demo.zrc'], into.files['demo.zrc']);
  assert.deepEqual(zipped['cat.pck'], into.files['cat.pck']);
  // One SetPalet, and no file number named twice.
  const keys = text(zipped['demo.zrc']).split('\n').map((l) => l.replace(/[ \t]|;.*$/g, '')).filter((l) => /^(SetPalet|FileName\d)=/i.test(l));
  assert.equal(keys.filter((k) => /^SetPalet=/i.test(k)).length, 1);
  const numbers = keys.filter((k) => /^FileName/i.test(k)).map((k) => k[8]);
  assert.deepEqual(numbers, [...new Set(numbers)]);
  // The other characters compile to the same bytes; the cat shows as drawn in the set's palette.
  assert.deepEqual(await offered('#download'), before);
  const shown = runNative(zrktoolPath, ['show', 'cat.pck', '--palette', 'demo.zrc', '-o', 'shown.png'],
    [...exampleList, { name: 'demo.zrc', data: zipped['demo.zrc'] }, { name: 'cat.pck', data: zipped['cat.pck'] }]);
  assert.equal(shown.status, 0, text(shown.stderr));
  const picture = decodePng(shown.files['shown.png']);
  const differ = [];
  for (let i = 0; i < 12 * 10; i++) {
    const drawn = cat.data[4 * i + 3] === 0 ? [0x00, 0x00, 0x22] : [...cat.data.slice(4 * i, 4 * i + 3)];
    const got = picture.palette ? picture.palette[picture.data[i]].slice(0, 3) : [...picture.data.slice(3 * i, 3 * i + 3)];
    if (got.join() !== drawn.join()) differ.push(i);
  }
  assert.deepEqual(differ, []);
});

test('a palette picked for the pictures becomes the script\'s one SetPalet, with the warning of what it recolours', { skip: noBrowser || nativeMissing }, async () => {
  await newExample();
  const values = '0x000,0x0F0,0xF00,0x00F,0xFF0,0x0FF,0xF0F,0xFFF,0x000,0x00C,0x0C0,0x0CC,0xC00,0xC0C,0xCC0,0xCCC';
  const cat = catPng();
  const path = join(scratch, 'kitten.png');
  writeFileSync(path, cat.png);
  await act(async () => (await page.$('#pick-png')).uploadFile(path));
  await page.select('#format', 'pck');
  await page.select('#palette-kind', 'values');
  await page.$eval('#palette-values', (e, v) => { e.value = v; }, values);
  await act(() => page.click('#convert'));
  await act(() => page.click('#convert-insert'));
  const into = runNative(zrktoolPath, ['convert', '--format', 'pck', '--into', 'demo.zrc', '--repalette', '--palette', values, '--', 'kitten.png'],
    [...Object.entries(example).map(([name, d]) => ({ name, data: d })), { name: 'kitten.png', data: cat.png }]);
  assert.equal(into.status, 0, text(into.stderr));
  assert.equal(await textOf('#convert-warnings'), text(into.stderr));
  assert.match(text(into.stderr), /the new SetPalet changes the colours of the set's other pictures: FileName1 'fish1\.pck'/);
  await act(() => page.click('#project-zip'));
  const zipped = unzipSync(await offered('#project-download'));
  assert.deepEqual(zipped['demo.zrc'], into.files['demo.zrc']);
  assert.deepEqual(text(zipped['demo.zrc']).split('\n').filter((l) => /^SetPalet/.test(l)), [`SetPalet = ${values}`]);
  await page.select('#palette-kind', 'choose');
});

test('the screen view fits its box or shows at 1:1 and 2:1, in square pixels or the monitor\'s 1 : 1.2', { skip: noBrowser }, async (t) => {
  await newExample();
  const cases = [
    ['fit', false, (box) => [box, box * 400 / 640]],
    ['fit', true, (box) => [box, box * 480 / 640]],
    ['1', false, () => [640, 400]],
    ['2', true, () => [1280, 960]],
  ];
  for (const [zoom, tall, size] of cases) {
    await t.test(`${zoom}${tall ? ', 1 : 1.2' : ''}`, async () => {
      await page.select('#screen-zoom', zoom);
      if ((await page.$eval('#aspect', (c) => c.checked)) !== tall) await page.click('#aspect');
      const shown = await page.$eval('#screen', (c) => ({ w: c.getBoundingClientRect().width, h: c.getBoundingClientRect().height,
        box: c.closest('figure').clientWidth, pixels: [c.width, c.height] }));
      const [w, h] = size(Math.min(shown.box, 640));
      assert.ok(Math.abs(shown.w - w) < 1.5 && Math.abs(shown.h - h) < 1.5, `${shown.w} x ${shown.h}, not ${w} x ${h}`);
      assert.deepEqual(shown.pixels, [640, 400]);
    });
  }
  await page.select('#screen-zoom', 'fit');
  if (await page.$eval('#aspect', (c) => c.checked)) await page.click('#aspect');
});

test('the page fits a phone and a desktop, and every button takes a real click', { skip: noBrowser }, async (t) => {
  await newExample();
  try {
    for (const [width, height] of [[360, 740], [390, 844], [1280, 900]]) {
      await t.test(`${width} x ${height}`, async () => {
        await page.setViewport({ width, height });
        const wide = await page.evaluate(() => document.documentElement.scrollWidth);
        assert.ok(wide <= width, `the page is ${wide} wide in ${width}`);
        if (width === 360) return;
        // (The marks of the size before are taken away first: a button shown only there would
        // answer for another.)
        await page.$$eval('[data-probe]', (marked) => marked.forEach((e) => delete e.dataset.probe));
        const buttons = await page.$$eval('button, .button, label.files-button', (all) => all
          .filter((b) => b.getClientRects().length > 0 && !b.disabled)
          .map((b, i) => {
            b.dataset.probe = String(i);
            return i;
          }));
        assert.ok(buttons.length > 10);
        const missed = [];
        for (const i of buttons) {
          const hit = await page.$eval(`[data-probe="${i}"]`, (b) => {
            b.scrollIntoView({ block: 'center', inline: 'center' });
            const r = b.getBoundingClientRect();
            const at = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
            return at === b || b.contains(at) ? null : `${b.textContent.trim() || b.getAttribute('aria-label')} is under ${at?.tagName}.${at?.className}`;
          });
          if (hit) missed.push(hit);
        }
        assert.deepEqual(missed, []);
        // Every control has a name a screen reader reads.
        const unnamed = await page.$$eval('button, input, select', (all) => all
          .filter((e) => e.getClientRects().length > 0 || e.type === 'file')
          .filter((e) => !(e.getAttribute('aria-label') || e.labels?.[0]?.textContent.trim() || e.textContent.trim()))
          .map((e) => e.outerHTML.slice(0, 80)));
        assert.deepEqual(unnamed, []);
      });
    }
  } finally {
    await page.setViewport({ width: 1280, height: 900 });
  }
});

test('a first visit shows the steps to start, with the guide and its keys; closed once, they stay closed', { skip: noBrowser }, async () => {
  const { phone, close } = await phonePage();
  try {
    assert.equal(await phone.$eval('#start', (d) => d.open), true);
    const links = await phone.$$eval('#start a', (as) => as.map((a) => a.getAttribute('href')));
    assert.deepEqual(links, ['#convert-section', 'guide.html', 'guide.html#every-key']);
    // The guide's page holds the headings the links name, and the key table.
    const keys = await phone.evaluate(async () => {
      const doc = new DOMParser().parseFromString(await (await fetch('guide.html')).text(), 'text/html');
      const heading = doc.getElementById('every-key');
      return [heading?.textContent, doc.querySelectorAll('table code').length > 40, doc.getElementById('colours')?.tagName,
        doc.querySelector('main a[href="guide.ja.html"]') !== null];
    });
    assert.deepEqual(keys, ['Every key', true, 'H2', true]);
    await phone.$eval('#start summary', (s) => s.click());
    await phone.reload();
    await phone.waitForSelector('body[data-ready="true"]');
    assert.equal(await phone.$eval('#start', (d) => d.open), false);
  } finally {
    await close();
  }
});

test('code and consoles draw Latin text in a Latin monospace, Japanese in a Japanese font', { skip: noBrowser }, async () => {
  await newExample();
  await edit('Message =', '夜');
  // The fonts Chromium drew each box's text with, and how many glyphs each.
  const cdp = await page.createCDPSession();
  try {
    await cdp.send('DOM.enable');
    await cdp.send('CSS.enable');
    const { root } = await cdp.send('DOM.getDocument', { depth: -1 });
    const fontsOf = async (selector) => {
      const { nodeId } = await cdp.send('DOM.querySelector', { nodeId: root.nodeId, selector });
      const { fonts } = await cdp.send('CSS.getPlatformFontsForNode', { nodeId });
      return fonts.map((f) => f.familyName);
    };
    const japanese = /IPA|Gothic|Mincho|Droid Sans Fallback|Noto Sans CJK/i;
    const message = await page.$$eval('#editor .cm-line', (ls) => ls.findIndex((l) => l.textContent.startsWith('Message')) + 1);
    // The key and the '=' of the line, then the '夜'.
    const line = await fontsOf(`#editor .cm-line:nth-child(${message}) span`);
    assert.ok(line.length > 0 && !japanese.test(line[0]), `the key in ${line}`);
    const consoleFonts = await fontsOf('#console');
    assert.ok(consoleFonts.length > 0 && consoleFonts.every((f) => !japanese.test(f)), `the console in ${consoleFonts}`);
    const whole = await page.$eval('#editor .cm-content', (c) => getComputedStyle(c).fontFamily);
    assert.match(whole, /IPAGothic/, 'a Japanese font stands behind the Latin ones');
  } finally {
    await cdp.detach();
  }
});

// A page of its own (nothing stored: a first visit) at a phone's size with touch, under
// `userAgent` when given; its requests and problems join the others'.
async function phonePage(userAgent) {
  const context = await chrome.browser.createBrowserContext();
  const phone = await context.newPage();
  phone.on('request', (r) => requests.push(r.url()));
  phone.on('pageerror', (e) => problems.push(`phone: ${e.message}`));
  if (userAgent) await phone.setUserAgent(userAgent);
  await phone.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true });
  await phone.goto(`${server.origin}/`);
  await phone.waitForSelector('body[data-ready="true"]');
  return { phone, close: () => context.close() };
}

const phoneAct = (phone, doIt) => actOn(phone, doIt);

test('on a phone the screen stays in view above the editor and a speed edit redraws its first step', { skip: noBrowser || nativeMissing }, async () => {
  assert.equal(await page.$eval('#files-box', (d) => d.open), true, 'the files are open on a desktop');
  const { phone, close } = await phonePage();
  try {
    assert.equal(await phone.$eval('#files-box', (d) => d.open), false, 'the files wait closed on a phone');
    const pixels = (selector) => phone.$eval(selector, (c) => [...c.getContext('2d').getImageData(0, 0, c.width, c.height).data].join());
    const dock = await pixels('#screen-mini');
    const motion = await pixels('#motion');
    // Char1Move1AddX = -4 becomes -8: a click on the line (which scrolls it into view), End,
    // and the digit typed again.
    const lines = await phone.$$eval('#editor .cm-line', (ls) => ls.map((l) => l.textContent));
    const index = lines.findIndex((l) => l.startsWith('Char1Move1AddX'));
    // The page scrolled to the editor, which begins under the screen, and the line near the
    // editor's top.
    await phone.evaluate((i) => {
      const dock = document.getElementById('screen-dock');
      window.scrollTo(0, dock.getBoundingClientRect().top + window.scrollY);
      const scroller = document.querySelector('#editor .cm-scroller');
      scroller.scrollTop = scroller.querySelectorAll('.cm-line')[i].offsetTop - 20;
      // The editor draws the lines now in view at its next frames.
      return new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok)));
    }, index);
    const target = await phone.evaluateHandle(() => [...document.querySelectorAll('#editor .cm-line')].find((l) => l.textContent.startsWith('Char1Move1AddX')));
    await target.click();
    await phone.keyboard.press('End');
    await phoneAct(phone, async () => {
      await phone.keyboard.press('Backspace');
      await phone.keyboard.type('8');
    });
    // (The run waited for may be one that came before the edit's.)
    await phone.waitForFunction(() => document.getElementById('first-steps').textContent.includes('-8..-5'));
    // The screen above the editor is in view, and so is the line typed into, beside it.
    const seen = await phone.evaluate((i) => {
      const d = document.getElementById('screen-dock').getBoundingClientRect();
      const l = document.querySelectorAll('#editor .cm-line')[i].getBoundingClientRect();
      const hit = document.elementFromPoint(l.left + 10, l.top + l.height / 2);
      return { dock: d.top >= 0 && d.bottom <= innerHeight && d.height > 100, line: l.top >= d.bottom - 1 && l.bottom <= innerHeight,
        text: hit?.closest('.cm-line')?.textContent };
    }, await phone.$$eval('#editor .cm-line', (ls) => ls.findIndex((l) => l.textContent.startsWith('Char1Move1AddX'))));
    assert.deepEqual(seen, { dock: true, line: true, text: 'Char1Move1AddX = -8' });
    // Its Compile button is in view too, and compiles (live compiling off).
    await phone.$eval('#live', (c) => c.click());
    const shown = await phone.$eval('#compile-dock', (b) => {
      const r = b.getBoundingClientRect();
      return r.top >= 0 && r.bottom <= innerHeight && document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2) === b;
    });
    assert.equal(shown, true);
    await phone.evaluate(() => document.body.removeAttribute('data-refresh-ms'));
    await phoneAct(phone, () => phone.tap('#compile-dock'));
    assert.ok(await phone.$eval('body', (b) => b.dataset.refreshMs), 'the screen was drawn again');
    assert.equal(await phone.$eval('#status', (e) => e.textContent), 'compiled (exit status 0)');
    // (The copy above the editor is made for the next frame.)
    await phone.evaluate(() => new Promise(requestAnimationFrame));
    assert.notEqual(await pixels('#motion'), motion, 'the first steps are drawn again');
    assert.notEqual(await pixels('#screen-mini'), dock, 'the screen above the editor changed');
    // The list of first steps says what the file holds, as zrktool info reads it.
    const zrk = await phone.$eval('#download', async (a) => [...new Uint8Array(await (await fetch(a.href)).arrayBuffer())]);
    const info = runNative(zrktoolPath, ['info', '--json', 'demo.zrk'], [{ name: 'demo.zrk', data: Uint8Array.from(zrk) }]);
    const c = JSON.parse(text(info.stdout)).characters[0];
    assert.equal(c.Move1AddX, -8);
    assert.equal(await phone.$eval('#first-steps li', (li) => li.textContent),
      `Char1: first step (${c.VelocityX}, ${c.VelocityY}), MoveTimer ${c.MoveTimer}; its masks allow -8..-5 across and 0..1 down`);
  } finally {
    await close();
  }
});

test('on a phone every control is at least 44 x 44 CSS pixels, apart from the next, and no box runs off the edge', { skip: noBrowser }, async (t) => {
  const { phone, close } = await phonePage();
  try {
    assert.equal(await phone.evaluate(() => matchMedia('(pointer: coarse)').matches), true);
    const states = [
      ['the workbench, the files open', () => phone.$eval('#files-box', (d) => { d.open = true; })],
      ['a picture converted', async () => {
        const path = join(scratch, 'phone.png');
        const data = new Uint8Array(40 * 8 * 3).map((_, i) => (i * 37) % 256);
        writeFileSync(path, encodePng({ width: 40, height: 8, depth: 8, channels: 3, data }));
        await phoneAct(phone, async () => (await phone.$('#pick-png')).uploadFile(path));
        await phoneAct(phone, () => phone.click('#convert'));
        assert.equal(await phone.$eval('#setpalet-box', (b) => b.hidden), false);
      }],
      ['a mistake listed', () => phoneAct(phone, async () => {
        const index = await phone.$$eval('#editor .cm-line', (ls) => ls.findIndex((l) => l.textContent.startsWith('Desiner')));
        await (await phone.$$('#editor .cm-line'))[index].click();
        await phone.keyboard.press('Home');
        await phone.keyboard.type('X');
      })],
    ];
    for (const [what, setUp] of states) {
      await t.test(what, async () => {
        await setUp();
        const report = await phone.evaluate(() => {
          // A control's target: the control, or the label that holds it (a tap on it is a tap
          // on the control).
          const targets = [...document.querySelectorAll('button, .button, select, input, summary, label.files-button')]
            .filter((e) => e.getClientRects().length > 0 && !(e.type === 'file' && e.closest('label')))
            .map((e) => (e.closest('label') && e.matches('input') ? e.closest('label') : e))
            .filter((e, i, all) => all.indexOf(e) === i);
          const name = (e) => (e.getAttribute('aria-label') || e.textContent.trim() || e.id || e.outerHTML.slice(0, 40));
          const small = targets.map((e) => [name(e), e.getBoundingClientRect()])
            .filter(([, r]) => r.width < 44 - 0.01 || r.height < 44 - 0.01).map(([n, r]) => `${n} ${r.width.toFixed(1)} x ${r.height.toFixed(1)}`);
          const close = [];
          const rects = targets.map((e) => [e, e.getBoundingClientRect()]);
          for (let i = 0; i < rects.length; i++) {
            for (let j = i + 1; j < rects.length; j++) {
              const [a, ra] = rects[i];
              const [b, rb] = rects[j];
              // (The screen kept above the editor lies over the page as it scrolls by.)
              if (a.contains(b) || b.contains(a) || Boolean(a.closest('.dock')) !== Boolean(b.closest('.dock'))) continue;
              const gapX = Math.max(rb.left - ra.right, ra.left - rb.right);
              const gapY = Math.max(rb.top - ra.bottom, ra.top - rb.bottom);
              if (Math.max(gapX, gapY) < 4) close.push(`${name(a)} / ${name(b)}`);
            }
          }
          // A box past the right edge, other than inside a box that scrolls.
          const scrolls = (e) => ['auto', 'scroll'].includes(getComputedStyle(e).overflowX) && e.getBoundingClientRect().right <= innerWidth + 0.5;
          const inScroller = (e) => {
            for (let p = e.parentElement; p; p = p.parentElement) if (scrolls(p)) return true;
            return false;
          };
          const wide = [...document.querySelectorAll('pre, ul, ol, table, .row')].filter((e) => e.getClientRects().length > 0)
            .filter((e) => e.getBoundingClientRect().right > innerWidth + 0.5 && !inScroller(e)).map((e) => e.id || e.className);
          return { count: targets.length, small, close, wide };
        });
        assert.ok(report.count > 20, `${report.count} controls`);
        assert.deepEqual(report.small, []);
        assert.deepEqual(report.close, []);
        assert.deepEqual(report.wide, []);
      });
    }
  } finally {
    await close();
  }
});

test('Ctrl-Enter compiles under an Android browser too, and adds no line', { skip: noBrowser }, async () => {
  const { phone, close } = await phonePage('Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0.0.0 Mobile Safari/537.36');
  try {
    await phone.click('#live');
    const lines = await phone.$$eval('#editor .cm-line', (ls) => ls.length);
    await phone.focus('#editor .cm-content');
    const before = await phone.$eval('body', (b) => b.dataset.refreshMs);
    await phone.evaluate(() => document.body.removeAttribute('data-refresh-ms'));
    await phoneAct(phone, async () => {
      await phone.keyboard.down('Control');
      await phone.keyboard.press('Enter');
      await phone.keyboard.up('Control');
    });
    assert.ok(before !== undefined);
    assert.notEqual(await phone.$eval('body', (b) => b.dataset.refreshMs), undefined, 'the screen was redrawn');
    await new Promise((ok) => setTimeout(ok, 200));
    assert.equal(await phone.$$eval('#editor .cm-line', (ls) => ls.length), lines);
  } finally {
    await close();
  }
});

test('no request left the origin and nothing logged an error', { skip: noBrowser }, () => {
  assert.ok(requests.length > 0);
  const foreign = requests.filter((url) => !url.startsWith(`${server.origin}/`) && !url.startsWith('blob:') && !url.startsWith('data:'));
  assert.deepEqual(foreign, []);
  assert.deepEqual(problems, []);
});
