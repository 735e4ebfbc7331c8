// The page in Japanese and in English: the language a visitor's browser asks for first, the
// switch in the header (kept for the next visit), the page's texts and zrktool's (check's
// diagnostics in the module) in that language, with the diagnostics' codes unchanged.
import assert from 'node:assert/strict';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { findChromium, launch, serve, watchedPage } from './browser.mjs';
import { demoZrk, exampleFiles, nativeMissing, requireOrSkip, runNative, siteDir, web, zrktoolPath } from './support.mjs';

const { catalogues } = await import(join(siteDir, 'catalogue.js'));
const i18n = await import(join(siteDir, 'i18n.js'));
const noBrowser = requireOrSkip(findChromium() ? false : 'no chromium on PATH (apt-get install chromium) and CHROMIUM not set');
const ja = catalogues.ja;
const scratchDir = mkdtempSync(join(tmpdir(), 'zrk-language-'));

test('the language is the kept one, else the browser\'s first that the page has, else English', () => {
  const cases = [
    [null, ['ja-JP', 'en-US'], 'ja'],
    [null, ['en-GB', 'ja'], 'en'],
    [null, ['fr-FR', 'ja'], 'ja'],
    [null, ['de', 'fr'], 'en'],
    [null, [], 'en'],
    ['en', ['ja-JP'], 'en'],
    ['ja', ['en-US'], 'ja'],
    ['xx', ['ja_JP'], 'ja'],
  ];
  for (const [kept, languages, want] of cases) assert.equal(i18n.chooseLanguage(kept, languages), want, `${kept} ${languages}`);
});

// The catalogue comes when Japanese is first asked for; a change asked for meanwhile is the one
// that stays.
test('of two changes of language that overlap, the later one stays', async () => {
  const changed = [];
  i18n.onLanguageChange((lang) => changed.push(lang));
  await Promise.all([i18n.setLanguage('ja', { keep: false }), i18n.setLanguage('en', { keep: false })]);
  assert.equal(i18n.language(), 'en');
  assert.equal(i18n.t('1 warning'), '1 warning');
  assert.deepEqual(changed, ['en']);
  await i18n.setLanguage('ja', { keep: false });
  try {
    assert.equal(i18n.t('1 warning'), ja['1 warning']);
  } finally {
    await i18n.setLanguage('en', { keep: false });
  }
});

test('t() gives the translation with its placeholders filled, the English without one', async () => {
  await i18n.setLanguage('ja', { keep: false });
  try {
    assert.equal(i18n.t('unpacked into {count} files', { count: 3 }), ja['unpacked into {count} files'].replace('{count}', '3'));
    assert.equal(i18n.t('a text the catalogue lacks {x}', { x: 1 }), 'a text the catalogue lacks 1');
  } finally {
    await i18n.setLanguage('en', { keep: false });
  }
  assert.equal(i18n.t('unpacked into {count} files', { count: 3 }), 'unpacked into 3 files');
});

test('the set\'s reasons for refusing a name or a size follow the language', async () => {
  const { pathProblem } = await import(join(siteDir, 'project.js'));
  await i18n.setLanguage('ja', { keep: false });
  try {
    assert.equal(pathProblem('a/../b.pck'), ja['the name holds "." or ".."']);
    assert.equal(pathProblem('/b.pck'), ja['the name begins with a folder separator']);
  } finally {
    await i18n.setLanguage('en', { keep: false });
  }
  assert.equal(pathProblem('a/../b.pck'), 'the name holds "." or ".."');
});

test('check in the module speaks the chosen language with the same codes and places', async () => {
  const files = exampleFiles().map((f) => (f.name === 'demo.zrc'
    ? { name: f.name, data: web.encodeCp932('CharNo=1\nDesigner=me\nChar1DispX=9999\n') }
    : f));
  const english = await web.check({ files, script: 'demo.zrc' });
  web.setToolLanguage('ja');
  let japanese;
  try {
    japanese = await web.check({ files, script: 'demo.zrc' });
  } finally {
    web.setToolLanguage('en');
  }
  const frame = (r) => r.report.diagnostics.map((d) => [d.code, d.severity, d.line, d.column]);
  assert.ok(english.report.diagnostics.length >= 2);
  assert.deepEqual(frame(japanese), frame(english));
  for (const [i, d] of japanese.report.diagnostics.entries()) {
    assert.notEqual(d.message, english.report.diagnostics[i].message);
    assert.match(d.message, /[^\x00-\x7f]/);
  }
  assert.throws(() => web.setToolLanguage('de'), TypeError);
});

// The module's Japanese comes from zrktool.ja.bin, handed to the WebAssembly when asked for:
// by setToolLanguage('ja') or by --lang on the command line.
test('zrktool in the module speaks the native tool\'s Japanese, byte for byte', { skip: nativeMissing }, async () => {
  const faulty = web.encodeCp932('CharNo=1\nDesigner=me\nChar1DispX=9999\n');
  const files = [{ name: 'demo.zrk', data: demoZrk }, ...exampleFiles().map((f) => (f.name === 'demo.zrc' ? { name: f.name, data: faulty } : f))];
  const lines = [['--help'], ['info', '--help'], ['disk', '--help'], ['info', 'demo.zrk'], ['check', 'demo.zrc'], ['info', '--bogus', 'demo.zrk'], ['convert', '--colors', '9', 'a.png', 'a.i_g']];
  const same = async (args, ask) => {
    const native = runNative(zrktoolPath, ['--lang', 'ja', ...args], files);
    const r = await ask();
    const decoded = (out) => [out.status, new TextDecoder().decode(out.stdout), new TextDecoder().decode(out.stderr)];
    assert.deepEqual(decoded(r), decoded(native), args.join(' '));
    return native;
  };
  for (const args of lines) {
    const native = await same(args, () => web.zrktool({ files, args: ['--lang', 'ja', ...args] }));
    assert.match(new TextDecoder().decode(native.stdout) + new TextDecoder().decode(native.stderr), /[\u3040-\u30ff]/, args.join(' '));
  }
  web.setToolLanguage('ja');
  try {
    for (const args of lines) await same(args, () => web.zrktool({ files, args }));
  } finally {
    web.setToolLanguage('en');
  }
  const english = await web.zrktool({ files, args: ['info', '--bogus', 'demo.zrk'] });
  assert.doesNotMatch(new TextDecoder().decode(english.stderr), /[^\x00-\x7f]/);
});

test('what the browser says when it does not read a file or store the set is said in the page\'s words, in either language', async () => {
  const { reasonOf, storingReason } = await import(join(siteDir, 'project.js'));
  const browserSays = (name) => new DOMException('The requested file could not be read, typically due to permission problems', name);
  await i18n.setLanguage('ja', { keep: false });
  try {
    assert.equal(String(reasonOf(browserSays('NotReadableError'))), ja['the browser could not read the file']);
    assert.equal(String(reasonOf(browserSays('NotFoundError'))), ja['the file is no longer there (moved or deleted since it was picked)']);
    assert.equal(String(storingReason(browserSays('QuotaExceededError'))), ja['the browser\'s storage for this page is full']);
    // A name the page has no words for stays, after ours; the browser's sentence never shows.
    const odd = String(reasonOf(browserSays('DataCloneError')));
    assert.equal(odd, ja['the browser did not read it ({name})'].replace('{name}', 'DataCloneError'));
    assert.equal(String(storingReason(browserSays('VersionError'))), ja['the browser\'s storage refused it ({name})'].replace('{name}', 'VersionError'));
    for (const text of [odd, String(reasonOf(browserSays('SecurityError')))]) assert.doesNotMatch(text, /requested|permission/);
    // The page's own error keeps its message.
    assert.equal(String(reasonOf(new Error('e.pck: the data must be a Uint8Array'))), 'e.pck: the data must be a Uint8Array');
  } finally {
    await i18n.setLanguage('en', { keep: false });
  }
  assert.equal(String(reasonOf(browserSays('NotReadableError'))), 'the browser could not read the file');
});

let server;
let chrome;
let page;
let problems = [];

before(async () => {
  if (noBrowser) return;
  server = await serve(siteDir);
  chrome = await launch({ extra: ['--lang=ja', '--accept-lang=ja,en-US'] });
  ({ page, problems } = await watchedPage(chrome.browser));
  await page.goto(`${server.origin}/`);
  await page.waitForSelector('body[data-ready="true"]');
});

after(async () => {
  await chrome?.close();
  await server?.close();
});

const textOf = (selector) => page.$eval(selector, (e) => e.textContent.trim());
const settled = () => page.waitForFunction(() => !document.body.dataset.busy);

test('a browser that asks for Japanese first gets the page in Japanese, and the switch is kept', { skip: noBrowser }, async () => {
  assert.match(await page.evaluate(() => navigator.languages[0]), /^ja/);
  assert.equal(await page.$eval('html', (h) => h.lang), 'ja');
  assert.equal(await page.$eval('#language', (s) => s.value), 'ja');
  assert.equal(await textOf('#compile-title'), ja.Script);
  assert.equal(await textOf('#compile'), ja.Compile);
  assert.equal(await page.$eval('#seed', (s) => s.closest('label').title), ja['SOURCE_DATE_EPOCH: the seed of the random placement and motion, fixed while you edit']);
  // The example compiled at the start: its status in Japanese.
  await settled();
  assert.equal(await textOf('#status'), ja['compiled (exit status {status})'].replace('{status}', '0'));
  // Marked texts that hold controls keep them.
  assert.equal(await page.$eval('#live', (i) => i.closest('label').textContent.trim()), ja.Live);
  assert.equal(await page.$$eval('#live', (l) => l.length), 1);

  // The switch: English at once, the status redrawn by the compile it starts, kept.
  await page.select('#language', 'en');
  await page.waitForFunction(() => document.documentElement.lang === 'en');
  await settled();
  assert.equal(await textOf('#compile-title'), 'Script');
  assert.equal(await textOf('#compile'), 'Compile');
  await page.waitForFunction(() => document.getElementById('status').textContent === 'compiled (exit status 0)');
  assert.equal(await page.evaluate(() => localStorage.getItem('zrkmake-language')), 'en');
  await page.reload();
  await page.waitForSelector('body[data-ready="true"]');
  assert.equal(await page.$eval('html', (h) => h.lang), 'en');
  assert.equal(await textOf('#compile-title'), 'Script');

  // And back: Japanese, kept over a reload too.
  await page.select('#language', 'ja');
  await page.waitForFunction(() => document.documentElement.lang === 'ja');
  await page.reload();
  await page.waitForSelector('body[data-ready="true"]');
  assert.equal(await textOf('#compile-title'), ja.Script);
  assert.deepEqual(problems, []);
});

test('in Japanese the files panel, the disk card and the steps to start are Japanese', { skip: noBrowser }, async () => {
  if (await page.$eval('html', (h) => h.lang) !== 'ja') {
    await page.select('#language', 'ja');
    await page.reload();
    await page.waitForSelector('body[data-ready="true"]');
  }
  // The panel is built in the page's language; its file pickers are labels around inputs.
  const buttons = await page.$$eval('#files-panel .files-toolbar .files-button', (ls) => ls.map((l) => l.textContent.trim()));
  assert.deepEqual(buttons, [ja['Add files'], ja['Add a folder'], ja['Open a project .zip']]);
  assert.equal(await page.$eval('#files-panel .files-new button', (b) => b.textContent), ja['New project']);
  assert.equal(await page.$eval('#files-panel .files-list caption', (c) => c.textContent), ja['Files of the project']);
  assert.match(await page.$eval('#files-panel .files-remove', (b) => b.getAttribute('aria-label')), new RegExp(`${ja['Remove {path}'].replace('{path}', '.+')}`));

  // The steps to start, their guide links included.
  assert.equal(await textOf('#start summary'), ja['How to start']);
  const steps = await page.$$eval('#start li', (ls) => ls.map((l) => l.textContent.replace(/\s+/g, ' ').trim()));
  assert.equal(steps[0], `${ja.Draw} ${ja['your characters as PNG pictures.']}`);
  assert.deepEqual(await page.$$eval('#start a', (as) => as.map((a) => a.textContent.trim())),
    [ja['Convert PNG pictures'], ja['The guide'], ja['every key']]);

  // The disk card, loaded when opened, and its note when there is nothing to put.
  assert.equal(await textOf('#disk-section summary'), ja['Put on a disk']);
  await page.click('#disk-section summary');
  await page.waitForSelector('#disk-put');
  assert.equal(await textOf('#disk-put'), ja['Put on the disk']);
  assert.equal(await textOf('#disk-image-name'), ja['A new image is made. Drop an image here to use it.']);
  assert.equal(await textOf('#disk-files legend'), ja['Also put these files of the set']);
  assert.equal(await page.$eval('#disk-form', (s) => s.options[0].textContent), ja['FDI, 2HD 1.2 MB floppy']);
  for (const text of [ja['Put on the disk'], ja['How to start'], ja['Add files']]) assert.match(text, /[^\x00-\x7f]/);
  assert.deepEqual(problems, []);
});

// The catalogue's texts of one language as patterns of a whole text ("{name}" standing for
// any value), where the other language says them otherwise.
function patternsOf(side) {
  const quoted = (s) => s.replace(/[.*+?^$()|[\]\\]/g, '\\$&').replace(/\{/g, '\\{').replace(/\}/g, '\\}');
  return Object.entries(ja)
    .filter(([english, japanese]) => japanese !== '' && japanese !== english)
    .map(([english, japanese]) => {
      const text = side === 'en' ? english : japanese;
      const source = quoted(text.replace(/\s+/g, ' ').trim()).replace(/\\\{[a-z_0-9]+\\\}/g, '.+?');
      return { text, pattern: new RegExp(`^${source}$`, 's') };
    })
    // A text that is all placeholders says nothing of its language.
    .filter(({ text }) => text.replace(/\{[a-z_0-9]+\}/g, '').replace(/[\s\p{P}]/gu, '') !== '');
}

// Every text the page shows (text nodes of visible elements, the options of visible lists)
// and every name it gives (aria-label, title, placeholder of elements not hidden), outside the
// script's own text in the editor.
const shownTexts = () => page.evaluate(() => {
  const seen = (e) => e && (e.checkVisibility() || (e.closest('select') && e.closest('select').checkVisibility()));
  const out = [];
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const text = node.nodeValue.replace(/\s+/g, ' ').trim();
    if (text === '' || node.parentElement.closest('.cm-content, .cm-gutters')) continue;
    if (seen(node.parentElement)) out.push({ where: node.parentElement.outerHTML.slice(0, 120), text });
  }
  for (const e of document.body.querySelectorAll('[aria-label], [title], [placeholder]')) {
    if (e.closest('[hidden]')) continue;
    for (const name of ['aria-label', 'title', 'placeholder']) {
      const text = e.getAttribute(name)?.replace(/\s+/g, ' ').trim();
      if (text) out.push({ where: `${name} of ${e.outerHTML.slice(0, 100)}`, text });
    }
  }
  out.push({ where: 'the title', text: document.title });
  return out;
});

// The shown texts that are a text of the catalogue in `side`'s words.
async function leftIn(side) {
  const patterns = patternsOf(side);
  return (await shownTexts()).filter(({ text }) => patterns.some(({ pattern }) => pattern.test(text)));
}

const switchTo = async (lang) => {
  await page.select('#language', lang);
  await page.waitForFunction((l) => document.documentElement.lang === l, {}, lang);
  await settled();
};

test('a change of language redraws every part at once, the files panel and an open disk card too, and keeps the edits', { skip: noBrowser }, async () => {
  await page.reload();
  await page.waitForSelector('body[data-ready="true"]');
  if (await page.$eval('html', (h) => h.lang) !== 'ja') await switchTo('ja');
  await settled();
  // The set holds files, the disk card is open, the script has an edit to undo, a rename is
  // open with a name typed and the focus in it.
  assert.ok(await page.$$eval('#files-panel .files-list tbody tr', (rows) => rows.length) >= 2);
  await page.$eval('#files-box', (d) => { d.open = true; });
  await page.$eval('#disk-section', (d) => { d.open = true; });
  await page.waitForSelector('#disk-put');
  const original = await page.evaluate(() => document.querySelector('#editor .cm-content').textContent);
  const runs = await page.evaluate(() => Number(document.body.dataset.runs));
  await page.focus('#editor .cm-content');
  await page.keyboard.press('End');
  await page.keyboard.type(' ;x');
  // The compile of the edit, after typing rests.
  await page.waitForFunction((n) => Number(document.body.dataset.runs) > n && !document.body.dataset.busy, {}, runs);
  const edited = await page.evaluate(() => document.querySelector('#editor .cm-content').textContent);
  assert.notEqual(edited, original);
  await page.click('#files-panel .files-list tbody tr .files-rename');
  await page.keyboard.type('-new');
  const renaming = () => page.evaluate(() => ({
    value: document.querySelector('#files-panel .files-name input')?.value,
    focused: document.activeElement === document.querySelector('#files-panel .files-name input'),
  }));
  const rename = await renaming();
  assert.match(rename.value, /-new$/);
  assert.equal(rename.focused, true);
  assert.deepEqual(await leftIn('en'), [], 'Japanese at the start');

  for (const [to, from] of [['en', 'ja'], ['ja', 'en']]) {
    // The switch is changed by a script, as a visitor's choice would: the focus stays where
    // it was.
    await page.$eval('#language', (s, l) => {
      s.value = l;
      s.dispatchEvent(new Event('change'));
    }, to);
    await page.waitForFunction((l) => document.documentElement.lang === l, {}, to);
    await settled();
    assert.deepEqual(await leftIn(from), [], `no text of ${from} left after the switch to ${to}`);
    assert.deepEqual(await renaming(), rename, 'the rename stays open, its name and the focus kept');
    assert.equal(await page.evaluate(() => document.querySelector('#editor .cm-content').textContent), edited);
    assert.equal(await page.$eval('#editor .cm-content', (c) => c.getAttribute('aria-label')), to === 'ja' ? ja['The script'] : 'The script');
  }
  // A file the browser does not read: said in the page's words, in Japanese and in English
  // (the compile that a switch starts shows its own resource file there again).
  await page.evaluate(() => {
    File.prototype.arrayBuffer = () => Promise.reject(new DOMException('The requested file could not be read, typically due to permission problems that have occurred after a reference to a file was acquired.', 'NotReadableError'));
  });
  const file = join(scratchDir, 'locked.zrk');
  writeFileSync(file, 'x');
  await (await page.$('#open-zrk')).uploadFile(file);
  const unread = ja['{name} could not be read ({reason})'].replace('{name}', 'locked.zrk').replace('{reason}', ja['the browser could not read the file']);
  await page.waitForFunction((text) => document.getElementById('zrk-name').textContent === text, { polling: 50 }, unread);
  await switchTo('en');
  await page.$eval('#open-zrk', (input) => { input.value = ''; });
  await (await page.$('#open-zrk')).uploadFile(file);
  await page.waitForFunction((text) => document.getElementById('zrk-name').textContent === text, { polling: 50 }, 'locked.zrk could not be read (the browser could not read the file)');
  await switchTo('ja');

  // The edit's undo survived both changes.
  await page.keyboard.press('Escape');
  await page.focus('#editor .cm-content');
  await page.keyboard.down('Control');
  await page.keyboard.press('z');
  await page.keyboard.up('Control');
  await page.waitForFunction((t) => document.querySelector('#editor .cm-content').textContent === t, {}, original);
  assert.deepEqual(problems, []);
});
