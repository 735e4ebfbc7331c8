// Screenshots of the page in its main states: the compiled example with its previews, its
// unpacking, a failing script, a conversion, and a call refused before it ran (a file set
// over the size limit with a file that could not be read) at a desktop and a phone's size.
// Usage: node screenshot.mjs OUT_DIR (writes compiled.png, unpacked.png, failed.png,
// converted.png, refused-1280x900.png and refused-390x844.png).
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

  // A drop whose one file cannot be read and whose other is over the limit, then Compile.
  await page.evaluate(() => {
    const read = Blob.prototype.arrayBuffer;
    Blob.prototype.arrayBuffer = function arrayBuffer() {
      if (this.name === 'ghost1.mag') return Promise.reject(new DOMException('The file could not be read.', 'NotReadableError'));
      return read.call(this);
    };
  });
  await act(() => page.$eval('#drop', (zone) => {
    const dt = new DataTransfer();
    dt.items.add(new File(['CharNo=1\nFileName1=fish1.pck\nChar1Pattern1=FileName1\n'], 'big.zrc'));
    dt.items.add(new File([new Uint8Array(64 * 1024 * 1024)], 'fish1.pck'));
    dt.items.add(new File(['x'], 'ghost1.mag'));
    zone.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
  }));
  await act(() => page.click('#compile'));
  for (const [width, height] of [[1280, 900], [390, 844]]) {
    await page.setViewport({ width, height, deviceScaleFactor: 1 });
    await page.$eval('#compile-section', (e) => e.scrollIntoView());
    await page.screenshot({ path: join(out, `refused-${width}x${height}.png`) });
  }
} finally {
  await chrome.close();
  await server.close();
  rmSync(scratch, { recursive: true, force: true });
}
