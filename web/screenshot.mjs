// Screenshots of the page in its main states, at a desktop's (1280 x 900) and a phone's
// (390 x 844, touch) size, each in the light and the dark scheme: the workbench with the
// compiled example (web-workbench-*), a misspelt key marked in the editor with the pictures out
// of date (web-mistake-*), the example unpacked (web-unpacked-*), a set of pictures converted
// on one palette (web-converted-set-*, the Convert card), and a call refused before it ran
// (web-refused-*, the Script card).
// Usage: node screenshot.mjs OUT_DIR [--lang ja] (writes web-STATE-WxH.png and
// web-STATE-WxH-dark.png; with --lang, the page is switched to that language once ready and
// the names end in -LANG).
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { act as actOn, launch, serve } from './test/browser.mjs';
import { encode as encodePng } from './node_modules/fast-png/lib/index.js';
import { siteDir } from './test/support.mjs';

const out = process.argv[2];
const langAt = process.argv.indexOf('--lang');
const lang = langAt > 0 ? process.argv[langAt + 1] : '';
if (!out || out.startsWith('--') || (langAt > 0 && !lang)) throw new Error('usage: node screenshot.mjs OUT_DIR [--lang LANG]');
mkdirSync(out, { recursive: true });
const scratch = mkdtempSync(join(tmpdir(), 'zrk-shots-'));
const server = await serve(siteDir);
const chrome = await launch();

// The pictures of the converted set: three truecolor pictures, reduced on one palette.
const set = [['robot.png', (x, y) => (x === 0 || y === 0 ? [0, 0, 0] : x % 7 === 3 && y === 4 ? [30, 220, 40] : [210, 40, 40])],
  ['cat.png', (x, y) => [240 - y * 4, 120 + x * 2, 40 + x * y]], ['sky.png', (x, y) => [x * 4, y * 5, 255 - x * 3]]];
for (const [name, colour] of set) {
  const data = new Uint8Array(48 * 40 * 3);
  for (let i = 0; i < 48 * 40; i++) data.set(colour(i % 48, Math.floor(i / 48)), 3 * i);
  writeFileSync(join(scratch, name), encodePng({ width: 48, height: 40, depth: 8, channels: 3, data }));
}

// One page per size and scheme, from a first visit on: each state in turn.
async function shootAll(width, height, scheme) {
  const phone = width < 600;
  // A context of its own: a first visit, with nothing stored.
  const context = await chrome.browser.createBrowserContext();
  const page = await context.newPage();
  page.on('dialog', (d) => d.accept());
  await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]);
  await page.setViewport({ width, height, deviceScaleFactor: 1, isMobile: phone, hasTouch: phone });
  await page.goto(`${server.origin}/`);
  await page.waitForSelector('body[data-ready="true"]');
  if (lang) {
    await page.select('#language', lang);
    await page.waitForFunction((l) => document.documentElement.lang === l, {}, lang);
  }
  const suffix = `${width}x${height}${scheme === 'dark' ? '-dark' : ''}${lang ? `-${lang}` : ''}`;
  const file = (name) => join(out, `web-${name}-${suffix}.png`);
  const act = (doIt) => actOn(page, doIt);
  const typeAtLine = async (start, keys) => {
    const index = await page.$$eval('#editor .cm-line', (ls, s) => ls.findIndex((l) => l.textContent.startsWith(s)), start);
    await (await page.$$('#editor .cm-line'))[index].click();
    await page.keyboard.press('End');
    for (const k of keys) {
      if (/^[A-Z][a-zA-Z]+$/.test(k)) await page.keyboard.press(k);
      else await page.keyboard.type(k);
    }
  };
  const top = () => page.evaluate(() => window.scrollTo(0, 0));
  const card = async (name, selector) => (await page.$(selector)).screenshot({ path: file(name) });

  // The first visit: the example compiled, the steps to start open.
  await page.screenshot({ path: file('workbench') });

  // "Desiner" misspelt as "Designer": marked on its line, the pictures out of date. On the
  // phone the page is scrolled to the editor, under the screen that stays in view.
  await act(() => typeAtLine('Desiner', ['Home', 'ArrowRight', 'ArrowRight', 'ArrowRight', 'ArrowRight', 'g']));
  await new Promise((ok) => setTimeout(ok, 400));
  if (phone) await page.$eval('#editor', (e) => window.scrollTo(0, e.getBoundingClientRect().top + window.scrollY - 300));
  else await top();
  await page.screenshot({ path: file('mistake') });
  await act(() => typeAtLine('Designer', ['Home', 'ArrowRight', 'ArrowRight', 'ArrowRight', 'ArrowRight', 'ArrowRight', 'Backspace']));

  await act(() => page.click('#unpack'));
  await card('unpacked', '#inspect-section');

  await act(async () => (await page.$('#pick-png')).uploadFile(...set.map(([name]) => join(scratch, name))));
  await page.select('#format', 'pck');
  await page.select('#colors', '6');
  await page.select('#dither', 'bayer4');
  await act(() => page.click('#convert'));
  await card('converted-set', '#convert-section');

  // A new, empty project and a drop over the size limit.
  await act(() => page.evaluate(() => {
    const panel = document.getElementById('files-panel');
    panel.querySelector('select').value = 'empty';
    panel.querySelector('.files-new button').click();
  }));
  await act(() => page.$eval('#files-panel', (zone) => {
    zone.closest('details').open = true;
    const dt = new DataTransfer();
    dt.items.add(new File(['CharNo=1\nFileName1=fish1.pck\nChar1Pattern1=FileName1\n'], 'big.zrc'));
    dt.items.add(new File([new Uint8Array(64 * 1024 * 1024)], 'fish1.pck'));
    zone.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
  }));
  await card('refused', '#compile-section');
  await context.close();
}

try {
  for (const [width, height] of [[1280, 900], [390, 844]]) {
    for (const scheme of ['light', 'dark']) await shootAll(width, height, scheme);
  }
} finally {
  await chrome.close();
  await server.close();
  rmSync(scratch, { recursive: true, force: true });
}
