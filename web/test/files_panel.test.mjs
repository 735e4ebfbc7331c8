// The working set in headless Chromium: the files panel on a page of its own (test/harness),
// the set kept in IndexedDB across a reload, drops, removing and renaming by the panel's
// buttons with the missing list that zrktool deps gives, the project zip and the link, the
// worker's list. Nothing asks another origin and nothing logs an error.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';

import { findChromium, launch, pickFiles, serve, watchedPage } from './browser.mjs';
import { demoZrk, exampleFiles, requireOrSkip, siteDir, web } from './support.mjs';

const noBrowser = requireOrSkip(findChromium() ? false : 'no chromium on PATH (apt-get install chromium) and CHROMIUM not set');
const here = dirname(fileURLToPath(import.meta.url));
const { precacheFiles, writePrecache } = await import(join(here, '..', 'precache.mjs'));

let server;
let chrome;
let page;
let requests = [];
let problems = [];
let dialogs = [];
const scratch = mkdtempSync(join(tmpdir(), 'zrk-files-'));
const example = () => exampleFiles().map((f) => ({ path: f.name, data: [...f.data] })).sort((a, b) => (a.path < b.path ? -1 : 1));

before(async () => {
  if (noBrowser) return;
  // The site in a folder of the server, not at its top; the panel's page beside it.
  server = await serve(scratch, { '/deep/site/': siteDir, '/deep/test/': join(here, 'harness') });
  chrome = await launch();
  ({ page, requests, problems, dialogs } = await watchedPage(chrome.browser));
});

after(async () => {
  await chrome?.close();
  await server?.close();
  rmSync(scratch, { recursive: true, force: true });
});

async function openHarness(hash = '') {
  await page.goto(`${server.origin}/deep/test/files.html${hash}`);
  await page.waitForSelector('body[data-ready="true"]');
}

// Runs an action of the panel and waits until it and the missing list that follows are done.
async function act(doIt) {
  const before = await page.$eval('#files', (e) => Number(e.dataset.runs ?? 0));
  await doIt();
  await page.waitForFunction((n) => {
    const e = document.getElementById('files');
    return Number(e.dataset.runs ?? 0) > n && !e.dataset.busy;
  }, {}, before);
  await settled();
}

const settled = () => page.waitForFunction(() => {
  const e = document.getElementById('files');
  return !e.dataset.depsPending && Number(e.dataset.depsRuns ?? 0) > 0;
});

// What the page holds: the set as [{ path, data: [bytes] }], the script, the seed.
const held = () => page.evaluate(() => {
  const { project } = window.harness;
  return { files: project.files.map((f) => ({ path: f.path, data: [...f.data] })), scriptPath: project.scriptPath, seed: project.seed };
});

// What the panel shows: the rows (name, bytes, script checked), the note, the missing names.
const shown = () => page.evaluate(() => {
  const root = document.getElementById('files');
  const note = root.querySelector('.files-note');
  return {
    rows: [...root.querySelectorAll('tbody tr')].map((r) => [r.cells[0].textContent, r.cells[1].textContent, r.cells[2].querySelector('input')?.checked ?? null]),
    note: note.hidden ? '' : note.textContent,
    missing: root.querySelector('.files-missing').hidden ? [] : [...root.querySelectorAll('.files-missing li')].map((li) => li.dataset.path),
  };
});

async function newProject(from) {
  await page.select('#files select', from);
  await act(() => page.click('#files .files-new button'));
}

// Picks `files` (name -> bytes) in the file input `selector`.
const pick = (selector, files) => pickFiles(page, selector, files, scratch, act);

test('the set, the script and the seed survive a reload that comes at once after an edit', { skip: noBrowser }, async () => {
  await openHarness();
  await newProject('example');
  const edited = [...web.encodeCp932('; \u8868\u30bd edited\r\n'), ...exampleFiles().find((f) => f.name === 'demo.zrc').data];
  const reloaded = page.waitForNavigation();
  await page.evaluate((bytes) => {
    window.harness.project.setSeed('77');
    window.harness.project.put('demo.zrc', Uint8Array.from(bytes));
    location.reload();
  }, edited);
  await reloaded;
  await page.waitForSelector('body[data-ready="true"]');
  await settled();
  const expected = example().map((f) => (f.path === 'demo.zrc' ? { path: f.path, data: edited } : f));
  assert.deepEqual(await held(), { files: expected, scriptPath: 'demo.zrc', seed: '77' });
  assert.deepEqual((await shown()).rows, expected.map((f) => [f.path, String(f.data.length), f.path === 'demo.zrc' ? true : null]));

  // A journal that cannot be read is dropped; the stored set stays, and so does storing.
  await page.evaluate(() => localStorage.setItem('zrkmake-project journal', '[{"clear":true,"deleted":[],"put":[["a.zrc",5]]}]'));
  await openHarness();
  assert.deepEqual(await held(), { files: expected, scriptPath: 'demo.zrc', seed: '77' });
  assert.equal(await page.evaluate(() => localStorage.getItem('zrkmake-project journal')), null);
  await page.evaluate(() => window.harness.project.setSeed('78'));
  await openHarness();
  assert.equal((await held()).seed, '78');
});

test('a dropped file of a name in the set replaces it with a note; remove, rename and add the missing by the buttons', { skip: noBrowser }, async () => {
  await openHarness();
  await newProject('example');
  assert.deepEqual((await shown()).missing, []);
  await act(() => page.$eval('#files', (panel) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([Uint8Array.from([1, 2, 3])], 'fish1.pck'));
    transfer.items.add(new File([Uint8Array.from([4])], 'extra.pck'));
    panel.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }));
  let view = await shown();
  assert.equal(view.note, 'replaced fish1.pck');
  assert.deepEqual(view.rows.filter(([name]) => ['extra.pck', 'fish1.pck'].includes(name)), [['extra.pck', '1', null], ['fish1.pck', '3', null]]);

  await act(() => page.click('button[aria-label="Remove fish2.pck"]'));
  await page.click('button[aria-label="Rename star1.i_g"]');
  await page.$eval('input[aria-label="New name for star1.i_g"]', (i) => { i.value = ''; });
  await page.type('input[aria-label="New name for star1.i_g"]', 'moon.i_g');
  await act(() => page.keyboard.press('Enter'));
  view = await shown();
  assert.equal(view.note, 'renamed star1.i_g to moon.i_g');
  assert.deepEqual(view.missing, ['fish2.pck', 'star1.i_g'], 'in the order the compile opens them');
  assert.deepEqual(view.rows.map(([name]) => name), ['demo.zrc', 'extra.pck', 'fish1.pck', 'ghost1.mag', 'ghost2.pck', 'moon.i_g', 'orb.mag', 'star2.i_g']);

  await page.click('button[aria-label="Rename moon.i_g"]');
  await page.$eval('input[aria-label="New name for moon.i_g"]', (i) => { i.value = 'orb.mag'; });
  await act(() => page.click('button[aria-label="Rename moon.i_g to the name given"]'));
  assert.equal((await shown()).note, 'moon.i_g cannot be renamed to orb.mag: that name is taken');

  const fish2 = exampleFiles().find((f) => f.name === 'fish2.pck').data;
  await pick('li[data-path="fish2.pck"] input[type="file"]', { 'from-disk.pck': fish2 });
  view = await shown();
  assert.equal(view.note, 'added from-disk.pck as fish2.pck');
  assert.deepEqual(view.missing, ['star1.i_g']);
  assert.deepEqual((await held()).files.find((f) => f.path === 'fish2.pck').data, [...fish2]);
});

test('a project zip opens again to the same set; a link restores the script byte for byte', { skip: noBrowser }, async () => {
  await openHarness();
  await newProject('example');
  // A script whose bytes text would change (0x5C second bytes, a lone 0x80, 0x1A and after).
  const script = [...web.encodeCp932('; \u30bd\u8868\r\n'), 0x80, 0x0a, ...exampleFiles().find((f) => f.name === 'demo.zrc').data, 0x1a, 0xff];
  await page.evaluate((bytes) => {
    window.harness.project.put('demo.zrc', Uint8Array.from(bytes));
    window.harness.project.setSeed('9');
  }, script);
  await settled();
  const before = await held();
  const zip = await page.evaluate((zrk) => [...window.harness.projectZip(window.harness.project, { zrk: { name: 'demo.zrk', data: Uint8Array.from(zrk) } })], [...demoZrk]);
  const fragment = await page.evaluate(() => window.harness.shareFragment(window.harness.project));

  await newProject('empty');
  assert.deepEqual(await held(), { files: [], scriptPath: null, seed: '9' });
  assert.match(dialogs.at(-1), /^Start a new project from nothing \(empty\)\? The 8 files of this one are dropped\.$/);
  await pick('input[accept=".zip,application/zip"]', { 'night.zip': Uint8Array.from(zip) });
  assert.equal((await shown()).note, 'opened night.zip');
  assert.deepEqual(await held(), before);

  await page.evaluate(() => window.harness.project.replace({ files: [] }));
  await openHarness(fragment);
  const linked = await page.evaluate(() => {
    const r = window.harness.readShareFragment(location.hash);
    return { ...r, files: r.files.map((f) => ({ path: f.path, data: [...f.data] })) };
  });
  assert.deepEqual(linked, { ...before, missing: [] });
  assert.deepEqual(linked.files.find((f) => f.path === 'demo.zrc').data, script);
});

test('a journal left after a new project that was not yet stored brings the new set back, not the old one', { skip: noBrowser }, async () => {
  await openHarness();
  await newProject('example');
  await page.evaluate(() => window.harness.project.flush());
  // The page went before the new set was written: the database holds the example, the journal
  // the new set.
  const journal = JSON.stringify([{ clear: true, deleted: [], put: [['n.zrc', btoa('CharNo=1\n')]], meta: { scriptPath: null, seed: '5' } }]);
  await page.evaluate((text) => localStorage.setItem('zrkmake-project journal', text), journal);
  await openHarness();
  assert.deepEqual(await held(), { files: [{ path: 'n.zrc', data: [...Buffer.from('CharNo=1\n')] }], scriptPath: 'n.zrc', seed: '5' });
  await page.evaluate(() => window.harness.project.flush());
  await openHarness();
  assert.deepEqual((await held()).files.map((f) => f.path), ['n.zrc'], 'stored so');
});

test('two tabs on one project stay in step, and a change that came second is said and offered back', { skip: noBrowser }, async () => {
  await openHarness();
  await newProject('example');
  await page.evaluate(() => window.harness.project.flush());
  const other = await chrome.browser.newPage();
  try {
    await other.goto(`${server.origin}/deep/test/files.html`);
    await other.waitForSelector('body[data-ready="true"]');
    const paths = (p) => p.evaluate(() => window.harness.project.files.map((f) => f.path));
    // The first tab is hidden now, and a hidden page draws no frames: its waits look on a
    // timer, not at each frame (puppeteer's default), or they would look only once.
    const until = (p, fn) => p.waitForFunction(fn, { polling: 50 });
    const noteOf = (p) => p.$eval('#files .files-note', (n) => n.textContent);
    // A change stored in one tab is the other's at once.
    await page.evaluate(() => window.harness.project.put('one.pck', Uint8Array.of(1)) ?? window.harness.project.flush());
    await until(other, () => window.harness.project.file('one.pck') !== undefined);
    assert.equal(await noteOf(other), 'another tab changed the project: this is its set now');
    // A new project in one tab while the other has a change of its own not yet stored: no
    // mixed set; the second is told, and may keep its own set instead.
    await other.evaluate(() => window.harness.project.put('two.pck', Uint8Array.of(2)));
    await page.evaluate(() => {
      window.harness.project.replace({ files: [{ path: 'n.zrc', data: Uint8Array.of(0x3b) }] });
      return window.harness.project.flush();
    });
    await other.evaluate(() => window.harness.project.flush());
    await until(other, () => window.harness.project.file('two.pck') === undefined);
    assert.deepEqual(await paths(other), ['n.zrc']);
    assert.equal(await noteOf(other), 'another tab changed the project: this is its set now, and the change made here was not kept');
    await other.click('#files .files-undo');
    await other.evaluate(() => window.harness.project.flush());
    await until(page, () => window.harness.project.file('two.pck') !== undefined);
    const kept = [...example().map((f) => f.path), 'one.pck', 'two.pck'].sort();
    assert.deepEqual(await paths(other), kept);
    assert.deepEqual(await paths(page), kept);
  } finally {
    await other.close();
  }
});

test('a write the storage refuses is said, and the next one stores everything', { skip: noBrowser }, async () => {
  await openHarness();
  await newProject('example');
  await page.evaluate(() => window.harness.project.flush());
  await page.evaluate(async () => {
    const { project } = window.harness;
    const put = IDBObjectStore.prototype.put;
    IDBObjectStore.prototype.put = function full() {
      throw new DOMException('the quota is used up', 'QuotaExceededError');
    };
    project.put('a.pck', Uint8Array.of(1));
    await project.flush();
    IDBObjectStore.prototype.put = put;
  });
  let view = await shown();
  assert.equal(view.note, 'the project could not be stored (the browser\'s storage for this page is full): the changes are in this page only until storing works again; zip the project to keep them');
  await page.evaluate(() => {
    window.harness.project.put('b.pck', Uint8Array.of(2));
    return window.harness.project.flush();
  });
  view = await shown();
  assert.equal(view.note, 'the project is stored again');
  await openHarness();
  assert.deepEqual((await held()).files.filter((f) => f.path.length === 5).map((f) => f.path), ['a.pck', 'b.pck']);
});

test('the keyboard stays in the list after Remove, Rename and a script chosen by arrow keys; Remove has an Undo', { skip: noBrowser }, async () => {
  await openHarness();
  await newProject('example');
  await page.evaluate(() => window.harness.project.add([{ path: 'b.zrc', data: Uint8Array.of(0x3b) }]));
  await settled();
  const focused = () => page.evaluate(() => document.activeElement.getAttribute('aria-label') ?? document.activeElement.textContent);
  await page.focus('button[aria-label="Remove fish1.pck"]');
  await act(() => page.keyboard.press('Enter'));
  assert.equal(await focused(), 'Remove fish2.pck', 'the next file\'s Remove');
  assert.equal((await shown()).note, 'removed fish1.pck');
  await act(() => page.click('#files .files-undo'));
  assert.equal((await shown()).note, 'fish1.pck is back');
  assert.deepEqual((await held()).files.find((f) => f.path === 'fish1.pck')?.data, example().find((f) => f.path === 'fish1.pck').data);
  assert.equal(await focused(), 'Remove fish1.pck');

  await page.focus('button[aria-label="Rename orb.mag"]');
  await page.keyboard.press('Enter');
  await page.keyboard.press('End');
  await page.keyboard.type('2');
  await act(() => page.keyboard.press('Enter'));
  assert.equal(await focused(), 'Rename orb.mag2');
  await page.keyboard.press('Enter');
  await page.keyboard.press('Escape');
  assert.equal(await focused(), 'Rename orb.mag2');

  await page.focus('input[aria-label="Edit b.zrc"]');
  await act(() => page.keyboard.press('ArrowDown'));
  assert.equal((await held()).scriptPath, 'demo.zrc');
  assert.equal(await focused(), 'Edit demo.zrc');
});

test('a picked .ZIP opens as the project; of several names refused, each is named, the first first', { skip: noBrowser }, async () => {
  await openHarness();
  await newProject('empty');
  const zip = await page.evaluate(() => {
    const { Project } = window.harness;
    return [...window.harness.projectZip({ files: [{ path: 'Z.zrc', data: Uint8Array.of(0x3b) }], scriptPath: 'Z.zrc', seed: '3' })];
  });
  await pick('input[type="file"]:not([webkitdirectory]):not([accept])', { 'NIGHT.ZIP': Uint8Array.from(zip) });
  assert.deepEqual(await held(), { files: [{ path: 'Z.zrc', data: [0x3b] }], scriptPath: 'Z.zrc', seed: '3' });
  assert.equal((await shown()).note, 'opened NIGHT.ZIP');
  await act(() => page.$eval('#files', (panel) => {
    const transfer = new DataTransfer();
    for (const name of ['a\u{1f600}.pck', 'ok.pck', 'b\u{1f431}.pck']) transfer.items.add(new File([Uint8Array.of(1)], name));
    panel.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }));
  assert.equal((await shown()).note, 'not added: a\u{1f600}.pck (the name has no Shift-JIS code), b\u{1f431}.pck (the name has no Shift-JIS code)');
  assert.deepEqual((await held()).files.map((f) => f.path), ['Z.zrc', 'ok.pck']);
});

test('a drop of 20,000 files keeps every one; the list shows the first 500 until asked for all', { skip: noBrowser }, async () => {
  await openHarness();
  await newProject('empty');
  await act(() => page.$eval('#files', (panel) => {
    const transfer = new DataTransfer();
    for (let i = 0; i < 20000; i++) transfer.items.add(new File([String(i)], `p${i}.pck`));
    panel.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }));
  const view = await page.evaluate(() => ({
    held: window.harness.project.files.length,
    rows: document.querySelectorAll('#files tbody tr[data-path]').length,
    more: document.querySelector('#files .files-more')?.textContent,
    note: document.querySelector('#files .files-note').textContent,
  }));
  assert.deepEqual(view, { held: 20000, rows: 500, more: 'and 19500 more files Show all', note: '' });
  await page.click('#files .files-all');
  assert.equal(await page.$$eval('#files tbody tr[data-path]', (rows) => rows.length), 20000);
  await page.evaluate(() => window.harness.project.replace({ files: [] }));
});

test('the worker\'s list holds what the page uses, each file with its sum, and its version follows their bytes', () => {
  const site = join(scratch, 'site');
  mkdirSync(join(site, 'example'), { recursive: true });
  mkdirSync(join(site, 'vendor'), { recursive: true });
  copyFileSync(join(here, '..', 'site', 'sw.js'), join(site, 'sw.js'));
  const files = {
    'index.html': '<link rel="stylesheet" href="style.css"><link rel="manifest" href="app.webmanifest"><script type="module">import { a } from \'./offline.js\';</script><script type="module" src="page.js"></script><link rel="icon" href="data:,">',
    'style.css': 'body { background: url("img/bg.svg") }',
    'img/bg.svg': '<svg/>',
    'app.webmanifest': '{"icons": [{"src": "icon.svg"}]}',
    'icon.svg': '<svg/>',
    'offline.js': "navigator.serviceWorker.register(new URL('./sw.js', import.meta.url), { scope: new URL('./', import.meta.url).href });",
    'page.js': 'import{x}from"./chunk-a.js";const w=new URL("core.wasm",import.meta.url);const e=new URL("example/",import.meta.url);import("node:fs");',
    'chunk-a.js': 'export const x=()=>import("./chunk-b.js");',
    'chunk-b.js': 'export const y=1;',
    'core.wasm': 'w',
    'example/\u591c a.zrc': 'b',
    'example/files.json': '[]',
    // The module's own copies, which the page never loads.
    'zrkmake.js': 'export {}',
    'vendor/lib.js': 'export {}',
    'package.json': '{}',
    '.site-stamp': '',
  };
  mkdirSync(join(site, 'img'), { recursive: true });
  for (const [name, text] of Object.entries(files)) writeFileSync(join(site, name), text);
  const read = () => JSON.parse(/const precache = (\{.*\});/.exec(readFileSync(join(site, 'sw.js'), 'utf8'))[1]);
  assert.deepEqual(writePrecache(site).files, ['app.webmanifest', 'chunk-a.js', 'chunk-b.js', 'core.wasm', 'example/files.json', 'example/%E5%A4%9C%20a.zrc', 'icon.svg', 'img/bg.svg', './', 'offline.js', 'page.js', 'style.css']);
  const first = read();
  assert.match(first.version, /^[0-9a-f]{16}$/);
  assert.equal(first.sums[first.files.indexOf('./')], createHash('sha256').update(files['index.html']).digest('hex').slice(0, 16));
  assert.throws(() => writePrecache(site), /has no line "const precache = \{ version: '', files: \[\] \};"/, 'written once');
  const again = () => {
    copyFileSync(join(here, '..', 'site', 'sw.js'), join(site, 'sw.js'));
    writePrecache(site);
    return read().version;
  };
  assert.equal(again(), first.version, 'the same files, the same version');
  writeFileSync(join(site, 'zrkmake.js'), 'export const changed = 1;');
  assert.equal(again(), first.version, 'a file the page does not use is not the worker\'s');
  writeFileSync(join(site, 'chunk-b.js'), 'export const y=2;');
  assert.notEqual(again(), first.version);
  // The built site's list: what the page loads, never the worker itself or the module's copies.
  const built = precacheFiles(siteDir);
  for (const name of ['index.html', 'page.js', 'zrkcore.wasm', 'manifest.webmanifest', 'icon.svg', 'offline.js', 'style.css', 'files_panel.css', 'example/files.json', 'example/demo.zrc']) assert.ok(built.includes(name), name);
  assert.deepEqual(built.filter((p) => ['sw.js', 'package.json', 'zrkmake.js', 'project.js', 'zrkcore.js'].includes(p) || p.startsWith('vendor/')), []);
});

test('no request left the origin and nothing logged an error', { skip: noBrowser }, () => {
  assert.ok(requests.length > 0);
  // data: URLs (the editor's marker icons) are no requests.
  assert.deepEqual(requests.filter((url) => !url.startsWith(`${server.origin}/`) && !url.startsWith('data:')), []);
  assert.deepEqual(problems, []);
});
