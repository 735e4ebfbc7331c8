// The workbench's two speed figures, measured in headless Chromium over the built site:
//   - edit to picture: with the bundled example loaded and live compiling off, one character
//     typed into the editor and Ctrl-Enter; the page's own performance.now() figure from the
//     start of the compile to the redrawn screen view (compile + check + render + drawing),
//     over 50 edits: median, min and max; and the same to the moment all is shown (the
//     check's markers, the sheet, the report);
//   - first load: the WebAssembly and every script the page loaded before it was ready (the
//     bundle, its chunks, the loader, the service worker), each as gzip -9 of its bytes.
// Usage: node bench_edit.mjs [SITE_DIR]   (default: ../build/web/site)
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';

import { launch, serve } from './test/browser.mjs';

const site = resolve(process.argv[2] ?? join(import.meta.dirname, '..', 'build', 'web', 'site'));
const edits = 50;

const server = await serve(site);
const chrome = await launch();
try {
  const page = await chrome.browser.newPage();
  const loaded = [];
  page.on('requestfinished', (r) => loaded.push(new URL(r.url()).pathname));
  await page.goto(`${server.origin}/`);
  await page.waitForSelector('body[data-ready="true"]', { timeout: 60000 });
  const scripts = [...new Set(loaded)].filter((p) => /\.(js|wasm|mjs)$/.test(p));
  const sizes = scripts.map((p) => {
    const gz = spawnSync('gzip', ['-9', '-c'], { input: readFileSync(join(site, decodeURIComponent(p))), maxBuffer: 1 << 28 });
    return [p, gz.stdout.length];
  });

  await page.click('#live');
  // The edits: a letter typed at the end of the Message= line, then taken back, and so on.
  const line = await page.evaluate(() => [...document.querySelectorAll('.cm-line')].findIndex((l) => l.textContent.startsWith('Message =')));
  if (line < 0) throw new Error('the example has no "Message =" line in view');
  const times = [];
  const settled = [];
  for (let i = 0; i < edits; i++) {
    await page.evaluate((n) => {
      const l = document.querySelectorAll('.cm-line')[n];
      const range = document.createRange();
      range.selectNodeContents(l);
      range.collapse(false);
      const s = getSelection();
      s.removeAllRanges();
      s.addRange(range);
    }, line);
    await page.keyboard.press(i % 2 === 0 ? 'x' : 'Backspace');
    const before = await page.$eval('body', (b) => Number(b.dataset.runs ?? 0));
    await page.keyboard.down('Control');
    await page.keyboard.press('Enter');
    await page.keyboard.up('Control');
    await page.waitForFunction((n) => Number(document.body.dataset.runs ?? 0) > n && !document.body.dataset.busy, {}, before);
    const figures = await page.$eval('body', (b) => [b.dataset.refreshMs, b.dataset.settledMs]);
    times.push(Number(figures[0]));
    settled.push(Number(figures[1]));
  }
  const summary = (list) => {
    list.sort((a, b) => a - b);
    const median = (list[edits / 2 - 1] + list[edits / 2]) / 2;
    return `median ${median.toFixed(2)}, min ${list[0].toFixed(2)}, max ${list[edits - 1].toFixed(2)}`;
  };
  console.log(`edit to picture over ${edits} edits (ms): ${summary(times)}`);
  console.log(`edit to all shown (markers, sheet, report) (ms): ${summary(settled)}`);
  console.log('first load (bytes, gzip -9):');
  for (const [p, n] of sizes) console.log(`  ${p.padEnd(40)} ${n}`);
  console.log(`  ${'total'.padEnd(40)} ${sizes.reduce((t, [, n]) => t + n, 0)}`);
} finally {
  await chrome.close();
  await server.close();
}
