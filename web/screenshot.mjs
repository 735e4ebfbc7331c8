// Screenshots of the page in its main states: the compiled example with its previews, its
// unpacking, a failing script, and a conversion. Usage: node screenshot.mjs OUT_DIR
// (writes compiled.png, unpacked.png, failed.png and converted.png).
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { launch, serve } from './test/browser.mjs';
import { encode as encodePng } from './node_modules/fast-png/lib/index.js';
import { repo, siteDir, web } from './test/support.mjs';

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

  await act(() => page.click('#load-example'));
  await page.$eval('#seed', (s) => { s.value = '0'; });
  await act(() => page.click('#compile'));
  await page.screenshot({ path: join(out, 'compiled.png'), fullPage: true });
  await act(() => page.click('#unpack'));
  await (await page.$('#inspect-section')).screenshot({ path: join(out, 'unpacked.png') });

  writeFileSync(join(scratch, 'broken.zrc'), 'CharNo=1\nFileName1=fish1.pck\nChar1Pattern1 FileName1\n');
  writeFileSync(join(scratch, 'fish1.pck'), readFileSync(join(repo, 'examples', 'fish1.pck')));
  const files = await page.$('#pick-files');
  await act(() => files.uploadFile(join(scratch, 'broken.zrc'), join(scratch, 'fish1.pck')));
  await act(() => page.click('#compile'));
  const section = await page.$('#compile-section');
  await section.screenshot({ path: join(out, 'failed.png') });

  // A picture to convert: the example's ghost as an indexed PNG.
  const ghost = await web.show(readFileSync(join(repo, 'examples', 'ghost1.mag')), 'ghost1.mag');
  const { width, height, indexes, palette } = ghost.image;
  writeFileSync(join(scratch, 'ghost.png'), encodePng({ width, height, depth: 8, channels: 1, data: indexes, palette }));
  await act(async () => (await page.$('#pick-png')).uploadFile(join(scratch, 'ghost.png')));
  await page.select('#format', 'mag');
  await act(() => page.click('#convert'));
  await (await page.$('#convert-section')).screenshot({ path: join(out, 'converted.png') });
} finally {
  await chrome.close();
  await server.close();
  rmSync(scratch, { recursive: true, force: true });
}
