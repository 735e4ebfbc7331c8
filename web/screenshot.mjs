// Screenshots of the page in its main states, at a desktop's (1280 x 900) and a phone's
// (390 x 844) size: the workbench with the compiled example and its previews, a misspelt key
// marked in the editor with the pictures out of date, and a set of pictures converted on one
// palette; at the desktop's size also the example unpacked and a call refused before it ran.
// Usage: node screenshot.mjs OUT_DIR (writes web-workbench-WxH.png, web-mistake-WxH.png,
// web-converted-set-WxH.png, web-unpacked.png and web-refused.png).
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { launch, serve } from './test/browser.mjs';
import { encode as encodePng } from './node_modules/fast-png/lib/index.js';
import { siteDir } from './test/support.mjs';

const out = process.argv[2];
if (!out) throw new Error('usage: node screenshot.mjs OUT_DIR');
mkdirSync(out, { recursive: true });
const scratch = mkdtempSync(join(tmpdir(), 'zrk-shots-'));
const server = await serve(siteDir);
const chrome = await launch();
try {
  const page = await chrome.browser.newPage();
  await page.setViewport({ width: 1100, height: 900, deviceScaleFactor: 1 });
  await page.goto(`${server.origin}/`);
  await page.waitForSelector('body[data-ready="true"]');
  const act = async (doIt) => {
    const n = await page.$eval('body', (b) => Number(b.dataset.runs ?? 0));
    await doIt();
    await page.waitForFunction((k) => Number(document.body.dataset.runs ?? 0) > k && !document.body.dataset.busy, {}, n);
  };

  const sizes = [[1280, 900], [390, 844]];
  const shoot = async (name, selector) => {
    for (const [width, height] of sizes) {
      await page.setViewport({ width, height, deviceScaleFactor: 1 });
      const path = join(out, `web-${name}-${width}x${height}.png`);
      if (selector) await (await page.$(selector)).screenshot({ path });
      else await page.screenshot({ path });
    }
    await page.setViewport({ width: 1280, height: 900, deviceScaleFactor: 1 });
  };
  const typeAtLine = async (start, keys) => {
    const index = await page.$$eval('#editor .cm-line', (ls, s) => ls.findIndex((l) => l.textContent.startsWith(s)), start);
    await (await page.$$('#editor .cm-line'))[index].click();
    await page.keyboard.press('End');
    for (const k of keys) {
      if (/^[A-Z][a-zA-Z]+$/.test(k)) await page.keyboard.press(k);
      else await page.keyboard.type(k);
    }
  };

  // The page starts from the example and compiles it.
  await page.setViewport({ width: 1280, height: 900, deviceScaleFactor: 1 });
  await shoot('workbench');
  await act(() => page.click('#unpack'));
  await (await page.$('#inspect-section')).screenshot({ path: join(out, 'web-unpacked.png') });

  // "Desiner" misspelt as "Designer": marked on its line, the pictures out of date.
  await act(() => typeAtLine('Desiner', ['Home', 'ArrowRight', 'ArrowRight', 'ArrowRight', 'ArrowRight', 'g']));
  await page.evaluate(() => window.scrollTo(0, 0));
  await shoot('mistake');
  await act(() => typeAtLine('Designer', ['Home', 'ArrowRight', 'ArrowRight', 'ArrowRight', 'ArrowRight', 'ArrowRight', 'Backspace']));

  // A set of three truecolor pictures on one palette, reduced to six colours with ordered
  // dithering.
  const set = [['robot.png', (x, y) => (x === 0 || y === 0 ? [0, 0, 0] : x % 7 === 3 && y === 4 ? [30, 220, 40] : [210, 40, 40])],
    ['cat.png', (x, y) => [240 - y * 4, 120 + x * 2, 40 + x * y]], ['sky.png', (x, y) => [x * 4, y * 5, 255 - x * 3]]];
  for (const [name, colour] of set) {
    const data = new Uint8Array(48 * 40 * 3);
    for (let i = 0; i < 48 * 40; i++) data.set(colour(i % 48, Math.floor(i / 48)), 3 * i);
    writeFileSync(join(scratch, name), encodePng({ width: 48, height: 40, depth: 8, channels: 3, data }));
  }
  await act(async () => (await page.$('#pick-png')).uploadFile(...set.map(([name]) => join(scratch, name))));
  await page.select('#format', 'pck');
  await page.select('#colors', '6');
  await page.select('#dither', 'bayer4');
  await act(() => page.click('#convert'));
  await shoot('converted-set', '#convert-section');

  // A new, empty project and a drop over the size limit, then Compile.
  page.on('dialog', (d) => d.accept());
  await act(() => page.evaluate(() => {
    const panel = document.getElementById('files-panel');
    panel.querySelector('select').value = 'empty';
    [...panel.querySelectorAll('button')].find((b) => b.textContent === 'New project').click();
  }));
  await act(() => page.$eval('#files-panel', (zone) => {
    const dt = new DataTransfer();
    dt.items.add(new File(['CharNo=1\nFileName1=fish1.pck\nChar1Pattern1=FileName1\n'], 'big.zrc'));
    dt.items.add(new File([new Uint8Array(64 * 1024 * 1024)], 'fish1.pck'));
    zone.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
  }));
  await (await page.$('#compile-section')).screenshot({ path: join(out, 'web-refused.png') });
} finally {
  await chrome.close();
  await server.close();
  rmSync(scratch, { recursive: true, force: true });
}
