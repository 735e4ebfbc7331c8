// Screenshots of the page in its main states: the compiled example with its previews, its
// unpacking, a failing script, a conversion, a set converted on one palette (at a desktop's
// and a phone's size), and a call refused before it ran (a file set
// over the size limit with a file that could not be read) at a desktop and a phone's size.
// Usage: node screenshot.mjs OUT_DIR (writes compiled.png, unpacked.png, failed.png,
// converted.png, converted-set-1280x900.png, converted-set-390x844.png, refused-1280x900.png
// and refused-390x844.png).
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

  // A set of three truecolor pictures on one palette, reduced to six colours with ordered
  // dithering, at a desktop's and a phone's size.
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
  for (const [width, height] of [[1280, 900], [390, 844]]) {
    await page.setViewport({ width, height, deviceScaleFactor: 1 });
    await (await page.$('#convert-section')).screenshot({ path: join(out, `converted-set-${width}x${height}.png`) });
  }
  await page.setViewport({ width: 1100, height: 900, deviceScaleFactor: 1 });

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
