// The workbench keeps what the user has and says what is true, in headless Chromium: the
// script's bytes stay the file's until a line is edited, text that Shift-JIS cannot hold is
// kept across a reload, the JIS forms are taken and noted, an empty or failing project
// offers no resource file, a link goes into a field (the address left clean) and a link
// opened in the open page asks first and can be undone.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { unzipSync } from '../node_modules/fflate/esm/index.mjs';
import { act as actOn, findChromium, launch, serve, watchedPage } from './browser.mjs';
import { exampleFiles, nativeMissing, requireOrSkip, runNative, siteDir, text, web, zrkmakePath } from './support.mjs';

const noBrowser = requireOrSkip(findChromium() ? false : 'no chromium on PATH (apt-get install chromium) and CHROMIUM not set');
const example = Object.fromEntries(exampleFiles().map((f) => [f.name, f.data]));
const demo = text(example['demo.zrc']);

let server;
let chrome;
let page;
let problems = [];
let dialogs = [];
const scratch = mkdtempSync(join(tmpdir(), 'zrk-state-'));

before(async () => {
  if (noBrowser) return;
  server = await serve(scratch, { '/site/': siteDir });
  chrome = await launch();
  ({ page, problems, dialogs } = await watchedPage(chrome.browser));
  await chrome.browser.defaultBrowserContext().overridePermissions(server.origin, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
  await page.goto(`${server.origin}/site/`);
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
// The lines the editor shows (it draws those in view).
const editorText = () => page.$$eval('#editor .cm-line', (ls) => ls.map((l) => l.textContent).join('\n'));

function offered(selector) {
  return page.$eval(selector, async (a) => {
    if (a.hidden || !a.href) return null;
    return [...new Uint8Array(await (await fetch(a.href)).arrayBuffer())];
  }).then((b) => (b ? Uint8Array.from(b) : null));
}

// Types `keys` at the end of the editor's line that starts with `start` and waits for the
// live compile.
async function edit(start, ...keys) {
  // The editor in view, scrolled until it draws the line (it draws the lines in view).
  await page.$eval('#editor', (e) => e.scrollIntoView());
  await page.$eval('#editor .cm-scroller', async (scroller, s) => {
    for (let top = 0; top <= scroller.scrollHeight; top += 100) {
      if ([...scroller.querySelectorAll('.cm-line')].some((l) => l.textContent.startsWith(s))) return;
      scroller.scrollTop = top;
      await new Promise(requestAnimationFrame);
    }
  }, start);
  const lines = await page.$$('#editor .cm-line');
  const texts = await page.$$eval('#editor .cm-line', (ls) => ls.map((l) => l.textContent));
  const index = texts.findIndex((l) => l.startsWith(start));
  assert.ok(index >= 0, `no line starts with ${start}`);
  await act(async () => {
    await lines[index].click();
    await page.keyboard.press('End');
    for (const k of keys) {
      if (/^[A-Z][a-zA-Z]+$/.test(k)) await page.keyboard.press(k);
      else await page.keyboard.type(k);
    }
  });
}

async function newProject(from) {
  await act(() => page.evaluate((value) => {
    const panel = document.getElementById('files-panel');
    panel.querySelector('select').value = value;
    [...panel.querySelectorAll('button')].find((b) => b.textContent === 'New project').click();
  }, from));
}

// Drops files (name -> bytes) on the files panel.
const drop = (files) => act(() => page.evaluate((list) => {
  const transfer = new DataTransfer();
  for (const [name, bytes] of list) transfer.items.add(new File([Uint8Array.from(bytes)], name));
  document.getElementById('files-panel').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
}, Object.entries(files).map(([name, data]) => [name, [...data]])));

// The project's zip as offered: { name: bytes }.
async function zipped() {
  await act(() => page.click('#project-zip'));
  return unzipSync(await offered('#project-download'));
}

const problemList = () => page.$$eval('#diagnostics li', (items) => items.map((i) => i.textContent));

test('the compiled bytes are the file\'s; an edit re-encodes only its own line', { skip: noBrowser || nativeMissing }, async () => {
  await newProject('example');
  // CR LF line ends, an NEC row-13 code (≒ 87 90) and an NEC-selected IBM code (纊 ED 40)
  // in a comment, which a text round trip would turn into 81 E0 and FA 5C.
  const crlf = Uint8Array.from([...web.encodeCp932('; '), 0x87, 0x90, 0xed, 0x40, 0x0d, 0x0a, ...web.encodeCp932(demo.replaceAll('\n', '\r\n'))]);
  await drop({ 'demo.zrc': crlf });
  const seed = await page.$eval('#seed', (s) => s.value);
  const nativeOf = (script) => runNative(zrkmakePath, ['demo.zrc'], Object.entries({ ...example, 'demo.zrc': script }).map(([name, data]) => ({ name, data })), { SOURCE_DATE_EPOCH: seed });
  assert.deepEqual(await offered('#download'), nativeOf(crlf).files['demo.zrk']);
  assert.deepEqual((await zipped())['demo.zrc'], crlf, 'opened and compiled, not rewritten');
  await edit('Message =', '!');
  const edited = Uint8Array.from([...web.encodeCp932('; '), 0x87, 0x90, 0xed, 0x40, 0x0d, 0x0a, ...web.encodeCp932(demo.replace('Night-sea-demo', 'Night-sea-demo!').replaceAll('\n', '\r\n'))]);
  assert.deepEqual((await zipped())['demo.zrc'], edited);
  assert.deepEqual(await offered('#download'), nativeOf(edited).files['demo.zrk']);

  // A CR-only script is one line to the compiler here as on the command line.
  const cr = web.encodeCp932(demo.replaceAll('\n', '\r'));
  await drop({ 'demo.zrc': cr });
  const native = nativeOf(cr);
  assert.notEqual(native.status, 0);
  assert.equal(await offered('#download'), null);
  assert.match(await textOf('#status'), /^not compiled \(exit status 255\)/);

  // The template's CR LF lines stay CR LF around an edit.
  await newProject('template');
  const template = (await zipped())['new.zrc'];
  assert.ok(text(template).includes('\r\n'));
  await edit('Message', 'X');
  const after = text((await zipped())['new.zrc']);
  assert.equal(after.split('\r\n').length, text(template).split('\r\n').length);
  assert.equal(after.replace(/\r\n/g, '').includes('\n'), false, 'no line end but CR LF');
});

test('text Shift-JIS cannot hold is listed and kept across a reload; a new project then shows its own text', { skip: noBrowser }, async () => {
  await newProject('example');
  await edit('Message =', '😀');
  assert.ok((await editorText()).includes('Message = Night-sea-demo😀'));
  const line = demo.split('\n').findIndex((l) => l.startsWith('Message =')) + 1;
  assert.deepEqual(await problemList(), [`error: line ${line} U+1F600 "😀" has no Shift-JIS code: the script cannot hold it`
    + 'Remove it or type another character: the script is Shift-JIS text.']);
  await page.reload();
  await page.waitForSelector('body[data-ready="true"]');
  assert.ok((await editorText()).includes('Message = Night-sea-demo😀'), 'the edit outlived the reload');
  assert.equal(await textOf('#status'), 'not compiled: a character has no Shift-JIS code (marked in the script)');
  await newProject('example');
  assert.ok((await editorText()).includes('Message = Night-sea-demo\n'));
  assert.equal(await textOf('#status'), 'compiled (exit status 0)');
});

test('an edit the page has not compiled yet outlives a reload that comes at once, live or not', { skip: noBrowser }, async () => {
  await newProject('example');
  for (const [live, typed] of [[true, 'ab'], [false, 'cd']]) {
    if ((await page.$eval('#live', (box) => box.checked)) !== live) await page.click('#live');
    const lines = await page.$$('#editor .cm-line');
    const texts = await page.$$eval('#editor .cm-line', (ls) => ls.map((l) => l.textContent));
    await lines[texts.findIndex((l) => l.startsWith('Message ='))].click();
    await page.keyboard.press('End');
    await page.keyboard.type(typed);
    await page.reload();
    await page.waitForSelector('body[data-ready="true"]');
    assert.ok((await editorText()).includes(`Message = Night-sea-demoab${live ? '' : 'cd'}\n`), live ? 'live' : 'not live');
  }
  if (!(await page.$eval('#live', (box) => box.checked))) await page.click('#live');
});

test('an edit in one tab while another starts a new project is offered back, not lost', { skip: noBrowser }, async () => {
  await newProject('example');
  const other = await chrome.browser.newPage();
  other.on('dialog', (d) => d.accept());
  try {
    await other.goto(`${server.origin}/site/`);
    await other.waitForSelector('body[data-ready="true"]');
    await page.bringToFront();
    // Typed here with live compiling off: the edit is the editor's alone when the other tab
    // stores its new project.
    await page.click('#live');
    const lines = await page.$$('#editor .cm-line');
    const texts = await page.$$eval('#editor .cm-line', (ls) => ls.map((l) => l.textContent));
    await lines[texts.findIndex((l) => l.startsWith('Message ='))].click();
    await page.keyboard.press('End');
    await page.keyboard.type('Z');
    await other.evaluate(() => {
      const panel = document.getElementById('files-panel');
      panel.querySelector('select').value = 'template';
      [...panel.querySelectorAll('button')].find((b) => b.textContent === 'New project').click();
    });
    await page.waitForFunction(() => document.querySelector('#files-panel .files-note')?.textContent.startsWith('another tab changed the project'), { polling: 50 });
    assert.equal(await textOf('#files-panel .files-note'), 'another tab changed the project: this is its set now, and the change made here was not kept');
    assert.ok((await editorText()).startsWith('; A zrkmake script'));
    await act(() => page.click('#files-panel .files-undo'));
    assert.ok((await editorText()).includes('Message = Night-sea-demoZ\n'));
    await other.waitForFunction(() => [...document.querySelectorAll('#files-panel tbody tr')].some((r) => r.dataset.path === 'demo.zrc'), { polling: 50 });
  } finally {
    await other.close();
    await page.click('#live');
  }
});

test('the JIS forms are taken as the code page\'s twins, with a note on their line', { skip: noBrowser }, async () => {
  await newProject('example');
  await edit('Message =', '〜‖—');
  const line = demo.split('\n').findIndex((l) => l.startsWith('Message =')) + 1;
  assert.equal(await textOf('#status'), 'compiled (exit status 0)');
  assert.deepEqual((await problemList()).filter((p) => p.includes(' U+')), [
    `note: line ${line} U+301C "〜" is stored as the Shift-JIS code of U+FF5E "～", as Windows writes it`,
    `note: line ${line} U+2016 "‖" is stored as the Shift-JIS code of U+2225 "∥", as Windows writes it`,
    `note: line ${line} U+2014 "—" is stored as the Shift-JIS code of U+2015 "―", as Windows writes it`,
  ]);
  assert.deepEqual((await zipped())['demo.zrc'], web.encodeCp932(demo.replace('Night-sea-demo', 'Night-sea-demo～∥―')));
});

test('an empty project, a failing script and an opened zip that fails show and zip no resource file', { skip: noBrowser }, async () => {
  await newProject('example');
  assert.ok((await zipped())['demo.zrk'], 'a compiled script goes with its resource file');
  await edit('CharNo', '9');
  assert.match(await textOf('#status'), /^not compiled/);
  assert.equal((await zipped())['demo.zrk'], undefined, 'no resource file of another text');

  await newProject('empty');
  assert.equal(await textOf('#status'), '');
  assert.equal(await offered('#download'), null);
  assert.equal(await page.$eval('#inspect-result', (e) => e.hidden), true);
  assert.deepEqual(await problemList(), []);
  assert.deepEqual(Object.keys(await zipped()), ['zrkmake-project.json']);

  // The example compiled, then a zip whose script fails: nothing of the example is shown.
  await newProject('example');
  assert.equal(await page.$eval('#inspect-result', (e) => e.hidden), false);
  await drop({ 'broken.zip': (await import('../node_modules/fflate/esm/index.mjs')).zipSync({ 'b.zrc': web.encodeCp932('CharNo = 9\n') }) });
  assert.match(await textOf('#status'), /^not compiled/);
  assert.equal(await page.$eval('#inspect-result', (e) => e.hidden), true);
  assert.equal(await textOf('#zrk-name'), 'Compile a script or open a .zrk file.');
});

test('a link goes into a field with Copy; pasted into the open page it asks, opens, and Undo brings the set back', { skip: noBrowser }, async () => {
  await newProject('example');
  await edit('Message =', '夜');
  await act(() => page.click('#share'));
  assert.equal(await page.evaluate(() => location.hash), '');
  const link = await page.$eval('#share-url', (field) => field.value);
  assert.ok(link.startsWith(`${server.origin}/site/#p=`));
  await act(() => page.click('#share-copy'));
  assert.equal(await textOf('#share-note'), 'The link is copied.');
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), link);

  // The linked project is another one; the page holds the template.
  await newProject('template');
  const count = await page.$$eval('#files-panel tbody tr', (rows) => rows.length);
  await act(() => page.evaluate((url) => {
    location.hash = new URL(url).hash;
  }, link));
  await page.waitForFunction(() => document.getElementById('share-note').textContent.startsWith('opened'));
  assert.equal(dialogs.at(-1), `Open the linked project in place of the ${count} files of this project? Undo brings them back.`);
  assert.equal(await page.evaluate(() => location.hash), '', 'the address is clean again');
  assert.ok((await editorText()).includes('Night-sea-demo夜'));
  await act(() => page.click('#files-panel .files-undo'));
  assert.ok((await editorText()).startsWith('; A zrkmake script'));
  // A reload opens the stored project, not the link.
  await page.reload();
  await page.waitForSelector('body[data-ready="true"]');
  assert.ok((await editorText()).startsWith('; A zrkmake script'));
});

test('a script too large for a link gets no link but says so', { skip: noBrowser }, async () => {
  await newProject('example');
  let x = 7;
  const noise = Uint8Array.from({ length: 40000 }, () => {
    x = (Math.imul(x, 1103515245) + 12345) >>> 0;
    return 0x21 + ((x >>> 16) % 94);
  });
  await drop({ 'demo.zrc': noise });
  await act(() => page.click('#share'));
  assert.match(await textOf('#share-note'), /^no link: the link would be \d+ characters long, more than the 32768 a link is made with: share the project zip instead$/);
  assert.equal(await page.$eval('#share-box', (e) => e.hidden), true);
});

test('nothing logged an error', { skip: noBrowser }, () => {
  assert.deepEqual(problems, []);
});
