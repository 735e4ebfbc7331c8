// zrktool disk in WebAssembly against the native zrktool: new images of every format and
// size, the resource file put on them and on an existing image, the same bytes; files taken
// back off; a damaged image refused. Then the page's "Put on a disk" card in headless
// Chromium: a new image and a picked one, the download the native bytes.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { act as actOn, findChromium, launch, pickFiles, serve, watchedPage } from './browser.mjs';
import { demoZrk, nativeMissing, requireOrSkip, runNative, siteDir, web, zrktoolPath } from './support.mjs';

const skip = nativeMissing;

// The image that the native `zrktool disk put` makes of `image` (missing: a new one) and files.
function nativePut(imageName, image, files, args = []) {
  const given = [...(image ? [{ name: imageName, data: image }] : []), ...files];
  const r = runNative(zrktoolPath, ['disk', 'put', ...args, '--', imageName, ...files.map((f) => f.name)], given);
  assert.equal(r.status, 0, new TextDecoder().decode(r.stderr));
  return r.files[imageName];
}

test('disk() puts the resource file on new images of every format, as the native tool', { skip }, async (t) => {
  const files = [{ name: 'demo.zrk', data: demoZrk }, { name: 'ソフト.txt', data: new TextEncoder().encode('soft\n') }];
  for (const [format, size] of [['hdm', '1232k'], ['fdi', '1440k'], ['d88', '640k'], ['d88', '1232k'], ['hdi', '5m'], ['nhd', '5m']]) {
    await t.test(`${format} ${size}`, async () => {
      const r = await web.disk('put', { image: { name: `disk.${format}` }, files, size });
      assert.equal(r.status, 0, r.error);
      assert.match(r.text, /demo\.zrk -> \\DEMO\.ZRK/);
      assert.match(r.text, /ソフト\.txt -> \\ソフト\.TXT/);
      const native = nativePut(`disk.${format}`, undefined, files, ['--size', size]);
      assert.ok(web.sameBytes(r.image, native), 'the same image bytes');
      const back = await web.disk('get', { image: { name: `disk.${format}`, data: r.image }, names: ['DEMO.ZRK', 'ソフト.TXT'] });
      assert.equal(back.status, 0, back.error);
      assert.deepEqual(back.files.map((f) => f.name), ['DEMO.ZRK', 'ソフト.TXT']);
      assert.ok(web.sameBytes(back.files[0].data, demoZrk));
    });
  }
});

test('disk() on an existing image: the same change as natively, and a damaged one refused', { skip }, async () => {
  const made = await web.disk('new', { image: { name: 'old.fdi' } });
  assert.equal(made.status, 0, made.error);
  const first = await web.disk('put', { image: { name: 'old.fdi', data: made.image }, files: [{ name: 'a.bin', data: new Uint8Array(3000).fill(7) }] });
  const sub = await web.disk('mkdir', { image: { name: 'old.fdi', data: first.image }, names: ['SETS'] });
  assert.equal(sub.status, 0, sub.error);
  const r = await web.disk('put', { image: { name: 'old.fdi', data: sub.image }, to: 'SETS', files: [{ name: 'demo.zrk', data: demoZrk }] });
  assert.equal(r.status, 0, r.error);
  assert.ok(web.sameBytes(r.image, nativePut('old.fdi', sub.image, [{ name: 'demo.zrk', data: demoZrk }], ['--to', 'SETS'])));
  const listed = await web.disk('ls', { image: { name: 'old.fdi', data: r.image }, path: 'SETS' });
  assert.match(listed.text, /^DEMO\.ZRK +\d+ {2}1980-01-01 00:00$/m);
  // Both FATs told apart: refused, and no image handed back.
  const damaged = r.image.slice();
  damaged[4096 + 1024 + 40] ^= 0xff;
  const refused = await web.disk('put', { image: { name: 'old.fdi', data: damaged }, files: [{ name: 'b.bin', data: new Uint8Array(1) }] });
  assert.equal(refused.status, 1);
  assert.match(refused.error, /FAT copy 2 differs from the first/);
  assert.match(refused.error, /nothing was written/);
  assert.equal(refused.image, undefined);
  const checked = await web.disk('check', { image: { name: 'old.fdi', data: damaged } });
  assert.equal(checked.status, 1);
});

const noBrowser = requireOrSkip(findChromium() ? false : 'no chromium on PATH (apt-get install chromium) and CHROMIUM not set');
let server;
let chrome;
let page;
let problems = [];
const scratch = mkdtempSync(join(tmpdir(), 'zrk-disk-'));

before(async () => {
  if (noBrowser) return;
  server = await serve(siteDir);
  chrome = await launch();
  ({ page, problems } = await watchedPage(chrome.browser));
  await page.goto(`${server.origin}/`);
  await page.waitForSelector('body[data-ready="true"]');
});

after(async () => {
  await chrome?.close();
  await server?.close();
  rmSync(scratch, { recursive: true, force: true });
});

const act = (doIt) => actOn(page, doIt);

function offered(selector) {
  return page.$eval(selector, async (a) => {
    if (a.hidden || !a.href) return null;
    return { name: a.download, bytes: [...new Uint8Array(await (await fetch(a.href)).arrayBuffer())] };
  }).then((o) => (o ? { name: o.name, bytes: Uint8Array.from(o.bytes) } : null));
}

test('the page puts the compiled resource file on a new disk image and on a picked one', { skip: noBrowser || skip }, async () => {
  const zrk = await offered('#download');
  assert.ok(zrk, 'the example compiled');
  await page.click('#disk-section summary');
  await page.waitForSelector('#disk-put');
  await page.select('#disk-form', '2');  // D88, 2HD
  await act(() => page.click('#disk-put'));
  const made = await offered('#disk-download');
  assert.equal(made?.name, 'demo.d88');
  assert.ok(web.sameBytes(made.bytes, nativePut('demo.d88', undefined, [{ name: zrk.name, data: zrk.bytes }], ['--size', '1232k', '--force'])));
  assert.match(await page.$eval('#disk-status', (e) => e.textContent), /^Done: the file is on demo\.d88\./);

  // An image of the user's, with a file on it already, and a file of the set put along.
  const own = await web.disk('put', { image: { name: 'mine.hdi' }, size: '5m', files: [{ name: 'keep.txt', data: new Uint8Array([1, 2, 3]) }] });
  await pickFiles(page, '#disk-image', { 'mine.hdi': own.image }, scratch, act);
  await page.$eval('#disk-files input[value="demo.zrc"]', (box) => { box.checked = true; });
  await act(() => page.click('#disk-put'));
  const put = await offered('#disk-download');
  assert.equal(put?.name, 'mine.hdi');
  const script = await web.disk('get', { image: { name: 'mine.hdi', data: put.bytes }, names: ['DEMO.ZRC', 'KEEP.TXT', 'DEMO.ZRK'] });
  assert.equal(script.status, 0, script.error);
  assert.deepEqual(script.files[1].data, new Uint8Array([1, 2, 3]));
  assert.ok(web.sameBytes(script.files[2].data, zrk.bytes));

  // While the script fails there is no resource file of it to put, never the last good one.
  await page.click('#editor .cm-line');
  await page.keyboard.press('Home');
  await page.keyboard.type('Bogus=1\n');
  await act(async () => {
    await page.keyboard.down('Control');
    await page.keyboard.press('Enter');
    await page.keyboard.up('Control');
  });
  assert.equal(await offered('#download'), null, 'the script no longer compiles');
  await act(() => page.click('#disk-put'));
  assert.equal(await offered('#disk-download'), null);
  assert.match(await page.$eval('#disk-status', (e) => e.textContent), /^Compile the script first/);
  assert.deepEqual(problems, []);
});
