// The page under axe-core in headless Chromium: no serious or critical violation in any of
// its main states (the workbench, a mistake in the script, a converted set, the example
// unpacked) and on the guide's pages (English and Japanese), at a desktop's and a phone's
// size, in the light and the dark scheme; and the console boxes and palette swatches set off
// from their card by an edge that can be seen.
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { encode as encodePng } from '../node_modules/fast-png/lib/index.js';
import { act as actOn, findChromium, launch, serve } from './browser.mjs';
import { requireOrSkip, siteDir } from './support.mjs';

const noBrowser = requireOrSkip(findChromium() ? false : 'no chromium on PATH (apt-get install chromium) and CHROMIUM not set');
// axe itself, put into each page as a script of its own (no request leaves the test).
const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
const scratch = mkdtempSync(join(tmpdir(), 'zrk-a11y-'));

let server;
let chrome;

before(async () => {
  if (noBrowser) return;
  server = await serve(siteDir);
  chrome = await launch();
});

after(async () => {
  await chrome?.close();
  await server?.close();
  rmSync(scratch, { recursive: true, force: true });
});

// The serious and critical violations on the page as it stands, each as its rule, the
// elements and what axe says of the first.
async function violations(page) {
  if (!(await page.evaluate(() => typeof window.axe === 'object'))) await page.addScriptTag({ content: axeSource });
  const found = await page.evaluate(async () => {
    const r = await window.axe.run(document, { resultTypes: ['violations'] });
    return r.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical')
      .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')} (${v.nodes[0].failureSummary.replace(/\s+/g, ' ')})`);
  });
  return found;
}

// The edges that set a box off from its card and a swatch off from what is behind it, where
// their contrast with the card is under 3:1 (what a boundary needs to be seen).
function faintEdges(page) {
  return page.evaluate(() => {
    const rgb = (text) => (text.match(/[\d.]+/g) ?? []).slice(0, 3).map(Number);
    const luminance = ([r, g, b]) => {
      const lin = (c) => ((c /= 255) <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);
      return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
    };
    const contrast = (a, b) => {
      const [x, y] = [luminance(a), luminance(b)].sort((p, q) => q - p);
      return (x + 0.05) / (y + 0.05);
    };
    const card = (e) => {
      for (let p = e.parentElement; p; p = p.parentElement) {
        const c = getComputedStyle(p).backgroundColor;
        if (!/rgba\(.*, 0\)$/.test(c) && c !== 'transparent') return rgb(c);
      }
      return [255, 255, 255];
    };
    return [...document.querySelectorAll('.console, ol.swatch span')]
      .filter((e) => e.getClientRects().length > 0)
      .map((e) => [e, contrast(rgb(getComputedStyle(e).borderTopColor), card(e))])
      .filter(([, c]) => c < 3)
      .map(([e, c]) => `${e.id || e.parentElement.textContent.trim()} ${c.toFixed(2)}:1`);
  });
}

// A set of two pictures to convert on one palette.
const pngs = ['wave.png', 'dusk.png'].map((name, k) => {
  const data = new Uint8Array(24 * 16 * 3);
  for (let i = 0; i < 24 * 16; i++) data.set([(i % 24) * 10, Math.floor(i / 24) * 16, 128 - 100 * k], 3 * i);
  writeFileSync(join(scratch, name), encodePng({ width: 24, height: 16, depth: 8, channels: 3, data }));
  return join(scratch, name);
});

for (const [width, height] of [[1280, 900], [390, 844]]) {
  for (const scheme of ['light', 'dark']) {
    test(`axe finds nothing serious at ${width} x ${height} in the ${scheme} scheme`, { skip: noBrowser }, async (t) => {
      const context = await chrome.browser.createBrowserContext();
      try {
        const page = await context.newPage();
        const phone = width < 600;
        await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]);
        await page.setViewport({ width, height, isMobile: phone, hasTouch: phone });
        await page.goto(`${server.origin}/`);
        await page.waitForSelector('body[data-ready="true"]');
        // Waits for the action that `doIt` starts, looking on a timer (frames come late, or
        // not at all, on a loaded machine); a conversion loads its code and the quantizer
        // first, which a machine running the other test files beside this one can take long
        // over.
        const act = (doIt) => actOn(page, doIt, { polling: 50, timeout: 120_000 });
        const states = [
          ['the workbench', async () => page.$eval('#files-box', (d) => { d.open = true; })],
          ['a mistake in the script', () => act(async () => {
            const index = await page.$$eval('#editor .cm-line', (ls) => ls.findIndex((l) => l.textContent.startsWith('Desiner')));
            await (await page.$$('#editor .cm-line'))[index].click();
            await page.keyboard.press('Home');
            await page.keyboard.type('X');
          })],
          ['a converted set', async () => {
            await act(async () => (await page.$('#pick-png')).uploadFile(...pngs));
            // The run counted may be a late one of the edit before (a second compile, the
            // missing list): Convert is pressed once the pictures are read.
            await page.waitForFunction(() => !document.getElementById('convert').disabled && !document.body.dataset.busy,
              { polling: 50, timeout: 120_000 });
            await act(() => page.click('#convert'));
          }],
          ['the example unpacked', async () => {
            // The mistake taken back, the example compiled again, then unpacked.
            await act(async () => {
              const index = await page.$$eval('#editor .cm-line', (ls) => ls.findIndex((l) => l.textContent.startsWith('XDesiner')));
              await (await page.$$('#editor .cm-line'))[index].click();
              await page.keyboard.press('Home');
              await page.keyboard.press('Delete');
            });
            await act(() => page.click('#unpack'));
            assert.equal(await page.$eval('#unpack-open', (b) => b.hidden), false);
          }],
          ['the guide', async () => {
            await page.goto(`${server.origin}/guide.html`);
            await page.waitForSelector('#every-key');
          }],
          ['the Japanese guide', async () => {
            await page.goto(`${server.origin}/guide.ja.html`);
            await page.waitForSelector('[id="すべてのキー"]');
          }],
        ];
        for (const [what, setUp] of states) {
          await t.test(what, async () => {
            await setUp();
            assert.deepEqual(await violations(page), []);
            assert.deepEqual(await faintEdges(page), []);
          });
        }
      } finally {
        await context.close();
      }
    });
  }
}
