// The page in headless Chromium: the bundled example compiled to the golden file, failing
// scripts, the preview's pixels, PNG conversion of pictures and sets with their options equal
// to the native tool's, the Convert card on a desktop and a phone, and a page that asks nothing
// of any other origin and logs no error.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { decode as decodePng, encode as encodePng } from '../node_modules/fast-png/lib/index.js';
import { unzipSync } from '../node_modules/fflate/esm/index.mjs';
import { act as actOn, findChromium, launch, pickFiles, serve, watchedPage } from './browser.mjs';
import { convertedSide, demoZrk, exampleFiles, nativeMissing, requireOrSkip, runNative, siteDir, text, web, wordColours, zrktoolPath } from './support.mjs';

const noBrowser = requireOrSkip(findChromium() ? false : 'no chromium on PATH (apt-get install chromium) and CHROMIUM not set');
const banner = 'ZRK ResourceFile Make Utility\tVersion 0.81\tzrkmake project\n';

let server;
let chrome;
let page;
let requests = [];
let problems = [];
const scratch = mkdtempSync(join(tmpdir(), 'zrk-page-'));

before(async () => {
  if (noBrowser) return;
  server = await serve(siteDir);
  chrome = await launch();
  ({ page, requests, problems } = await watchedPage(chrome.browser));
  await page.goto(`${server.origin}/`);
  await page.waitForSelector('body[data-ready="true"]');
});

after(async () => {
  await chrome?.close();
  await server?.close();
  rmSync(scratch, { recursive: true, force: true });
});

// Runs an action of the page (a click, a pick) and waits until the page has finished it.
const act = (doIt) => actOn(page, doIt);

// Picks files (name -> bytes) in a file input, as a user would.
const pick = (selector, files) => pickFiles(page, selector, files, scratch, act);

// The bytes a download link offers (or null when the page offers none).
function offered(selector) {
  return page.$eval(selector, async (a) => {
    if (a.hidden || !a.href) return null;
    return [...new Uint8Array(await (await fetch(a.href)).arrayBuffer())];
  }).then((b) => (b ? Uint8Array.from(b) : null));
}

const textOf = (selector) => page.$eval(selector, (e) => e.textContent);

// A new, empty project, as the files panel starts one.
async function newEmptyProject() {
  await act(() => page.evaluate(() => {
    const panel = document.getElementById('files-panel');
    panel.querySelector('select').value = 'empty';
    [...panel.querySelectorAll('button')].find((b) => b.textContent === 'New project').click();
  }));
}

// The project made of `files` (name -> bytes) as a user makes it: a new, empty project, and
// the files picked in the files panel.
async function useFiles(files) {
  await newEmptyProject();
  await pick('#files-panel input[type=file]:not([webkitdirectory])', files);
}

// The seed typed into its field (a change compiles again).
async function setSeed(seed) {
  if ((await page.$eval('#seed', (s) => s.value)) === seed) return;
  await act(() => page.$eval('#seed', (s, v) => {
    s.value = v;
    s.dispatchEvent(new Event('change', { bubbles: true }));
  }, seed));
}

const compiled = 'compiled (exit status 0)';
const failedStatus = (status) => `not compiled (exit status ${status}): the script has an error`;

test('the bundled example compiles in the page to the command line\'s file at seed 0', { skip: noBrowser }, async () => {
  // A first visit starts from the example.
  assert.equal(await page.$eval('#script', (s) => s.value), 'demo.zrc');
  await setSeed('0');
  await act(() => page.click('#compile'));
  assert.equal(await textOf('#status'), compiled);
  assert.equal(await textOf('#console'), `${banner}Compleate\n`);
  assert.equal(await page.$eval('#download', (a) => a.download), 'demo.zrk');
  assert.deepEqual(await offered('#download'), demoZrk);
  assert.match(await textOf('#report'), /^file {8}demo\.zrk \(3388 bytes\)\n/);
  assert.match(await textOf('#report'), /check: no problems\n$/);
});

test('an opened resource file shows the native report; a faulty one says why', { skip: noBrowser || nativeMissing }, async () => {
  await pick('#open-zrk', { 'night.zrk': demoZrk });
  const native = runNative(zrktoolPath, ['info', 'night.zrk'], [{ name: 'night.zrk', data: demoZrk }]);
  assert.equal(await textOf('#report'), text(native.stdout));
  assert.equal(await page.$eval('#preview-error', (e) => e.hidden), true);

  const cut = demoZrk.slice(0, 400);
  await pick('#open-zrk', { 'cut.zrk': cut });
  const nativeCut = runNative(zrktoolPath, ['render', 'cut.zrk', '-o', 'x.png'], [{ name: 'cut.zrk', data: cut }]);
  assert.equal(nativeCut.status, 1);
  assert.equal(await page.$eval('#preview-error', (e) => e.hidden), false);
  assert.equal(await textOf('#preview-error'), text(nativeCut.stderr));
  assert.match(await textOf('#report'), /check: \d+ problems?/);
});

// The colour the display shows at pattern pixel (x, y) of a character, from the header's
// own fields: block bit p from plane p, an exchanged plane's bit moved to bit 3.
function expectedColour(report, bytes, char, pattern, x, y, palette) {
  const c = report.characters[char];
  const rowBytes = Math.ceil(c.SizeX / 8);
  const block = 310 + c[`Pattern${pattern}Offset`];
  let colour = 0;
  for (let p = 0; p < 3; p++) {
    if ((bytes[block + p * rowBytes * c.SizeY + y * rowBytes + (x >> 3)] >> (7 - (x & 7))) & 1) {
      colour |= report.PlaneTable[p].fourth_plane ? 8 : 1 << p;
    }
  }
  const word = parseInt(report[palette][colour], 16);
  const g = (word >> 8) & 15;
  const r = (word >> 4) & 15;
  const b = word & 15;
  return { colour, rgb: [r * 17, g * 17, b * 17] };
}

test('the preview shows every pattern pixel in the chosen palette', { skip: noBrowser }, async (t) => {
  await pick('#open-zrk', { 'demo.zrk': demoZrk });
  const report = JSON.parse((await web.inspect(demoZrk, { json: true })).text);
  const used = report.characters.filter((c) => c.used);
  const cellW = Math.max(...used.map((c) => c.SizeX));
  const cellH = Math.max(...used.map((c) => c.SizeY));
  // Points: in every pattern, the first pixel of each colour number, and the corners.
  const points = [];
  used.forEach((c, j) => {
    for (const pattern of [1, 2]) {
      const seen = new Set();
      for (let y = 0; y < c.SizeY; y++) {
        for (let x = 0; x < c.SizeX; x++) {
          const { colour } = expectedColour(report, demoZrk, j, pattern, x, y, 'SetPalet');
          const corner = (x === 0 || x === c.SizeX - 1) && (y === 0 || y === c.SizeY - 1);
          if (seen.has(colour) && !corner) continue;
          seen.add(colour);
          points.push({ j, pattern, x, y, sx: 1 + (pattern - 1) * (cellW + 1) + x, sy: 1 + j * (cellH + 1) + y });
        }
      }
    }
  });
  const colours = new Set(points.map((p) => expectedColour(report, demoZrk, p.j, p.pattern, p.x, p.y, 'SetPalet').colour));
  assert.ok(colours.size >= 4, 'the points cover several colours');

  const pixels = (list) => page.$eval('#sheet', (canvas, list) => {
    const context = canvas.getContext('2d');
    return list.map(([x, y]) => [...context.getImageData(x, y, 1, 1).data.slice(0, 3)]);
  }, list);
  for (const [palette, value] of [['SetPalet', 'set'], ['RetPalet', 'ret']]) {
    await t.test(palette, async () => {
      if ((await page.$eval('#palette', (s) => s.value)) !== value) await act(() => page.select('#palette', value));
      const size = await page.$eval('#sheet', (c) => [c.width, c.height]);
      assert.deepEqual(size, [1 + 2 * (cellW + 1), 1 + used.length * (cellH + 1)]);
      const got = await pixels([[0, 0], ...points.map((p) => [p.sx, p.sy])]);
      assert.deepEqual(got[0], [128, 128, 128], 'the grid');
      points.forEach((p, i) => {
        assert.deepEqual(got[i + 1], expectedColour(report, demoZrk, p.j, p.pattern, p.x, p.y, palette).rgb,
          `character ${p.j + 1} pattern ${p.pattern} at ${p.x},${p.y}`);
      });
    });
  }
  // Scaled crisply: the canvas keeps its pixels, CSS enlarges it without smoothing.
  assert.match(await page.$eval('#sheet', (c) => getComputedStyle(c).imageRendering), /^(pixelated|crisp-edges)$/);
  assert.equal(await page.$eval('#sheet', (c) => c.style.width), `${3 * (1 + 2 * (cellW + 1))}px`, 'at the scale chosen (3)');
});

test('the screen view and Unpack come from the native tool\'s code', { skip: noBrowser || nativeMissing }, async () => {
  await pick('#open-zrk', { 'demo.zrk': demoZrk });
  if ((await page.$eval('#palette', (s) => s.value)) !== 'set') await act(() => page.select('#palette', 'set'));
  const native = runNative(zrktoolPath, ['render', 'demo.zrk', '--screen', '-o', 'screen.png'], [{ name: 'demo.zrk', data: demoZrk }]);
  const screen = await page.$eval('#screen', (c) => ({ hidden: c.closest('figure').hidden, width: c.width, height: c.height,
    rgba: [...c.getContext('2d').getImageData(0, 0, c.width, c.height).data] }));
  assert.equal(screen.hidden, false);
  const expected = decodePng(native.files['screen.png']);
  assert.deepEqual([screen.width, screen.height], [640, 400]);
  const rgba = new Uint8Array(640 * 400 * 4);
  for (let i = 0; i < 640 * 400; i++) {
    const c = expected.palette ? expected.palette[expected.data[i]].slice(0, 3) : expected.data.slice(3 * i, 3 * i + 3);
    rgba.set([...c, 255], 4 * i);
  }
  assert.ok(Buffer.from(Uint8Array.from(screen.rgba)).equals(Buffer.from(rgba)), 'the screen pixels');

  await act(() => page.click('#unpack'));
  const unpacked = runNative(zrktoolPath, ['unpack', 'demo.zrk', '-o', 'demo'], [{ name: 'demo.zrk', data: demoZrk }]);
  assert.equal(await textOf('#unpack-report'), text(unpacked.stdout));
  assert.equal(await page.$eval('#unpack-download', (a) => a.download), 'demo.zip');
  const zip = unzipSync(await offered('#unpack-download'));
  const nativeFiles = Object.fromEntries(Object.entries(unpacked.files).filter(([n]) => n.startsWith('demo/')));
  assert.deepEqual(Object.keys(zip).sort(), Object.keys(nativeFiles).sort());
  for (const [name, data] of Object.entries(nativeFiles)) assert.deepEqual(zip[name], data, name);
});

const fish = exampleFiles().find((f) => f.name === 'fish1.pck').data;
const failing = [
  {
    what: 'a line without =',
    script: 'CharNo=1\nFileName1=fish1.pck\nChar1Pattern1 FileName1\n',
    console: 'Error s.zrc 3 : 構文が異常です\n',
    line: [3, 'Char1Pattern1 FileName1'],
  },
  {
    what: 'a value that is no number',
    script: 'CharNo = 1\r\nTime = soon ; comment\r\n',
    console: 'Error s.zrc 2 : 数値が異常です\n',
    line: [2, 'Time = soon ; comment'],
  },
  {
    what: 'a Shift-JIS line with a bad number',
    script: Uint8Array.from([...Buffer.from('CharNo=1\nMessage='), 0x8a, 0x43, 0x0a, ...Buffer.from('Time=later\n')]),
    console: 'Error s.zrc 3 : 数値が異常です\n',
    line: [3, 'Time=later'],
  },
  {
    what: 'no CharNo',
    script: 'FileName1=fish1.pck\nChar1Pattern1=FileName1\n',
    console: 'Error : CharNo の設定を忘れています\n',
  },
  {
    what: 'a missing image',
    script: 'CharNo=1\nFileName1=none.pck\nChar1Pattern1=FileName1\n',
    console: "Error : Can't open [none.pck]\n",
  },
  // Names in messages: decoded as CP932, control bytes shown escaped.
  {
    what: 'a missing image with a Japanese name',
    script: Uint8Array.from([...Buffer.from('CharNo=1\nFileName1='), ...web.encodeCp932('魚さかな画像.pck'), ...Buffer.from('\nChar1Pattern1=FileName1\n')]),
    console: "Error : Can't open [魚さかな画像.pck]\n",
  },
  {
    what: 'a missing image with a half-width kana name',
    script: Uint8Array.from([...Buffer.from('CharNo=1\nFileName1='), 0xc3, 0xbd, 0xc4, ...Buffer.from('.pck\nChar1Pattern1=FileName1\n')]),
    console: "Error : Can't open [ﾃｽﾄ.pck]\n",
  },
  {
    what: 'a missing image whose name holds an escape sequence',
    script: 'CharNo=1\nFileName1=a\x1b[2J\x07b.pck\nChar1Pattern1=FileName1\n',
    console: "Error : Can't open [a\\x1B[2J\\x07b.pck]\n",
  },
  {
    what: 'a missing image whose name holds 0x80',
    script: Uint8Array.from([...Buffer.from('CharNo=1\nFileName1=a'), 0x80, ...Buffer.from('b.pck\nChar1Pattern1=FileName1\n')]),
    console: "Error : Can't open [a\ufffdb.pck]\n",
  },
  {
    what: 'a seed that is not a number',
    script: 'CharNo=1\nFileName1=fish1.pck\nChar1Pattern1=FileName1\n',
    seed: '12a',
    console: 'Error : SOURCE_DATE_EPOCH が不正です\n',
  },
];

test('failing scripts show their exact messages and the script line, and offer no download', { skip: noBrowser }, async (t) => {
  for (const c of failing) {
    await t.test(c.what, async () => {
      await useFiles({ 's.zrc': c.script, 'fish1.pck': fish });
      await setSeed('0');
      if (c.seed) {
        // The seed field takes digits only: a seed that is not a number is refused there.
        await page.$eval('#seed', (s, seed) => {
          s.value = seed;
          s.dispatchEvent(new Event('change', { bubbles: true }));
        }, c.seed);
        assert.match(await textOf('#status'), /^the seed is unchanged: the seed must be a number of decimal digits/);
        assert.equal(await page.$eval('#seed', (s) => s.value), '0');
        return;
      }
      await act(() => page.click('#compile'));
      assert.equal(await textOf('#status'), failedStatus(255));
      const shown = await textOf('#console');
      assert.equal(shown.slice(banner.length), c.console);
      assert.equal(await offered('#download'), null);
      if (c.line) {
        // The line is marked in the editor, and the list of problems leads to it.
        const lines = await page.$$eval('#editor .cm-line', (ls) => ls.map((l) => l.textContent));
        assert.equal(lines[c.line[0] - 1], c.line[1]);
        const listed = await page.$$eval('#diagnostics li.error button', (bs) => bs.map((b) => b.textContent));
        assert.ok(listed.includes(`line ${c.line[0]}`), `${listed} holds line ${c.line[0]}`);
      }
    });
  }
});

// Drops files on the files panel as a user would: `files` as [name, bytes] pairs.
async function dropFiles(files) {
  await act(() => page.$eval('#files-panel', (zone, files) => {
    const dt = new DataTransfer();
    for (const [name, bytes] of files) dt.items.add(new File([Uint8Array.from(bytes)], name));
    zone.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
  }, files.map(([name, bytes]) => [name, [...bytes]])));
}

async function compileExample() {
  await act(() => page.evaluate(() => {
    const panel = document.getElementById('files-panel');
    panel.querySelector('select').value = 'example';
    [...panel.querySelectorAll('button')].find((b) => b.textContent === 'New project').click();
  }));
  await setSeed('0');
  await act(() => page.click('#compile'));
  assert.equal(await textOf('#status'), compiled);
  assert.deepEqual(await offered('#download'), demoZrk);
}

test('a compile that cannot run says why and withdraws the previous download; the next one runs', { skip: noBrowser }, async () => {
  await compileExample();
  // A set whose files the set can hold (64 MiB together) but whose call, with the names,
  // is larger than one call takes: refused before it reaches the WebAssembly.
  const script = Buffer.from('CharNo=1\nFileName1=fish1.pck\nChar1Pattern1=FileName1\nTime=300\n');
  const hugeSize = 64 * 1024 * 1024 - script.length - fish.length;
  await newEmptyProject();
  await act(() => page.$eval('#files-panel', (zone, script, fish, size) => {
    const dt = new DataTransfer();
    dt.items.add(new File([Uint8Array.from(script)], 'd.zrc'));
    dt.items.add(new File([Uint8Array.from(fish)], 'fish1.pck'));
    dt.items.add(new File([new Uint8Array(size)], 'huge.mag'));
    zone.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
  }, [...script], [...fish], hugeSize));
  assert.equal(await offered('#download'), null, 'a new set withdraws the old file');
  await act(() => page.click('#compile'));
  // The module's own refusal of the same call.
  const refusal = await web.compile({
    files: [{ name: 'd.zrc', data: script }, { name: 'fish1.pck', data: fish }, { name: 'huge.mag', data: new Uint8Array(hugeSize) }],
    args: ['d.zrc'], env: { SOURCE_DATE_EPOCH: '0' },
  }).then(() => 'ran', (error) => error.message);
  assert.match(refusal, /^zrkmake: the call comes to \d+ bytes, more than the 67108864 bytes that one call can take$/);
  assert.equal(await textOf('#status'), `not compiled: ${refusal}`);
  assert.equal(await page.$eval('#status', (e) => e.className), 'error');
  assert.equal(await page.$eval('#result', (e) => e.hidden), false);
  assert.equal(await textOf('#console'), '');
  assert.equal(await page.$eval('#console', (e) => e.hidden), true);
  // The example's notes went with its run.
  assert.equal(await page.$$eval('#diagnostics li', (items) => items.length), 0);
  assert.equal(await offered('#download'), null);
  await compileExample();
  assert.equal(await page.$eval('#console', (e) => e.hidden), false);
});

test('a dropped file that cannot be read is named, and the compile runs on the files read', { skip: noBrowser }, async () => {
  await compileExample();
  await page.evaluate(() => {
    window.realArrayBuffer = Blob.prototype.arrayBuffer;
    Blob.prototype.arrayBuffer = function arrayBuffer() {
      if (this.name === 'fish1.pck') return Promise.reject(new DOMException('The file could not be read.', 'NotReadableError'));
      return window.realArrayBuffer.call(this);
    };
  });
  try {
    await newEmptyProject();
    await dropFiles([['d.zrc', Buffer.from('CharNo=1\nFileName1=fish1.pck\nChar1Pattern1=FileName1\nTime=300\n')], ['fish1.pck', fish]]);
  } finally {
    await page.evaluate(() => { Blob.prototype.arrayBuffer = window.realArrayBuffer; });
  }
  assert.equal(await page.$eval('#files-panel .files-note', (e) => e.hidden), false);
  assert.equal(await textOf('#files-panel .files-note'), 'could not be read: fish1.pck (the browser could not read the file)');
  assert.deepEqual(await page.$$eval('#files-panel tbody tr td:first-child', (cells) => cells.map((c) => c.textContent)), ['d.zrc']);
  assert.equal(await page.$eval('#script', (s) => s.value), 'd.zrc');
  assert.equal(await offered('#download'), null);
  await act(() => page.click('#compile'));
  assert.equal(await textOf('#status'), failedStatus(255));
  assert.equal((await textOf('#console')).slice(banner.length), "Error : Can't open [fish1.pck]\n");
  await dropFiles([['d.zrc', Buffer.from('CharNo=1\nFileName1=fish1.pck\nChar1Pattern1=FileName1\nTime=300\n')], ['fish1.pck', fish]]);
  // Files read again in full: the script replaced, the picture added.
  assert.equal(await textOf('#files-panel .files-note'), 'replaced d.zrc');
  await act(() => page.click('#compile'));
  assert.equal(await textOf('#status'), compiled);
});

test('names and texts go through the browser\'s own Shift-JIS decoder and encoder as natively', { skip: noBrowser || nativeMissing }, async () => {
  // Header texts: faulty bytes (0x80 among them, which the browser's decoder passes through)
  // each one U+FFFD, as in the native report.
  const japanese = demoZrk.slice();
  const at = Buffer.from(japanese).indexOf('Night-sea-demo');
  japanese.set([0x82, 0xa0, 0x80, 0x41, 0xa0, 0xfd, 0x81, 0x7c], at);
  await pick('#open-zrk', { 'j.zrk': japanese });
  const native = runNative(zrktoolPath, ['info', 'j.zrk'], [{ name: 'j.zrk', data: japanese }]);
  assert.match(await textOf('#report'), /message {5}"あ\ufffdA\ufffd\ufffd－/);
  assert.equal(await textOf('#report'), text(native.stdout));
  // The page's encoder, built from the browser's decoder.
  const encoded = await page.evaluate(async () => {
    const { encodeCp932 } = await import('./zrkmake.js');
    return ['\u2212', '\uff0d', '\u00a5', '\u203e', '\uff5e', 'か\u3099', '\u212b'].map((c) => [...encodeCp932(c)]);
  });
  assert.deepEqual(encoded, [[0x81, 0x7c], [0x81, 0x7c], [0x5c], [0x7e], [0x81, 0x60], [0x82, 0xaa], [0x81, 0xf0]]);
});

test('a picked file with a decomposed name is found under the composed name a script gives', { skip: noBrowser }, async () => {
  const script = Uint8Array.from([...Buffer.from('CharNo=1\nFileName1='), ...web.encodeCp932('が.pck'), ...Buffer.from('\nChar1Pattern1=FileName1\nTime=300\n')]);
  await useFiles({ 's.zrc': script, 'か\u3099.pck': fish });
  assert.equal(await page.$eval('#files-panel .files-note', (e) => e.hidden), true, 'no name was refused');
  await setSeed('5');
  await act(() => page.click('#compile'));
  assert.equal(await textOf('#status'), compiled, await textOf('#console'));
  const expected = await web.compile({ files: [{ name: 's.zrc', data: script }, { name: 'が.pck', data: fish }], args: ['s.zrc'], env: { SOURCE_DATE_EPOCH: '5' } });
  assert.deepEqual(await offered('#download'), expected.files[0].data);
});

test('picked files with Japanese names are found under the Shift-JIS names a script gives', { skip: noBrowser }, async () => {
  // The script names 表示.pck in CP932 (0x95 0x5C ...); the browser gives the picked file's
  // name in Unicode.
  const script = Uint8Array.from([...Buffer.from('CharNo=1\nFileName1='), ...web.encodeCp932('表示.pck'),
    ...Buffer.from('\nChar1Pattern1=FileName1\nTime=300\n')]);
  await useFiles({ '台本.zrc': script, '表示.pck': fish });
  await setSeed('7');
  await act(() => page.click('#compile'));
  assert.equal(await textOf('#status'), compiled, await textOf('#console'));
  assert.equal(await page.$eval('#download', (a) => a.download), '台本.zrk');
  const expected = await web.compile({ files: [{ name: '台本.zrc', data: script }, { name: '表示.pck', data: fish }], args: ['台本.zrc'], env: { SOURCE_DATE_EPOCH: '7' } });
  assert.deepEqual(await offered('#download'), expected.files[0].data);
});

test('a picked folder compiles its script in the script\'s folder; dropped files compile', { skip: noBrowser }, async () => {
  // proj/scripts/s.zrc names ../pics/fish1.pck, as it would when run in its own folder.
  const root = mkdtempSync(join(scratch, 'folder-'));
  const script = 'CharNo=1\nFileName1=../pics/fish1.pck\nChar1Pattern1=FileName1\nTime=300\n';
  mkdirSync(join(root, 'proj', 'scripts'), { recursive: true });
  mkdirSync(join(root, 'proj', 'pics'));
  writeFileSync(join(root, 'proj', 'scripts', 's.zrc'), script);
  writeFileSync(join(root, 'proj', 'pics', 'fish1.pck'), fish);
  await newEmptyProject();
  await act(async () => (await page.$('#files-panel input[webkitdirectory]')).uploadFile(join(root, 'proj')));
  assert.equal(await page.$eval('#script', (s) => s.value), 'proj/scripts/s.zrc');
  await setSeed('3');
  await act(() => page.click('#compile'));
  assert.equal(await textOf('#status'), compiled, await textOf('#console'));
  const expected = await web.compile({
    files: [{ name: 'scripts/s.zrc', data: Buffer.from(script) }, { name: 'pics/fish1.pck', data: fish }],
    args: ['s.zrc'], cwd: 'scripts', env: { SOURCE_DATE_EPOCH: '3' },
  });
  assert.equal(await page.$eval('#download', (a) => a.download), 's.zrk');
  assert.deepEqual(await offered('#download'), expected.files[0].data);

  const flat = script.replace('../pics/', '');
  await act(() => page.$eval('#files-panel', (zone, flat, fish) => {
    const dt = new DataTransfer();
    dt.items.add(new File([flat], 'd.zrc'));
    dt.items.add(new File([Uint8Array.from(fish)], 'fish1.pck'));
    zone.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
  }, flat, [...fish]));
  assert.equal(await page.$eval('#script', (s) => s.value), 'd.zrc');
  await act(() => page.click('#compile'));
  assert.equal(await textOf('#status'), compiled, await textOf('#console'));
  assert.equal(await page.$eval('#download', (a) => a.download), 'd.zrk');
});

// Indexed PNGs: pixel (x, y) has index f(x, y); rows packed at depths below 8.
function indexedPng(width, height, depth, palette, f) {
  const rowBytes = Math.ceil((width * depth) / 8);
  const data = new Uint8Array(rowBytes * height);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) data[y * rowBytes + ((x * depth) >> 3)] |= f(x, y) << (8 - depth - ((x * depth) & 7));
  }
  return encodePng({ width, height, depth, channels: 1, data, palette });
}
const entries = (n) => Array.from({ length: n }, (_, i) => [(i * 37) % 256, (i * 91) % 256, 255 - i * 15]);
const pngs = [
  { what: 'depth 1, 15 wide', png: indexedPng(15, 3, 1, [[0, 0, 0], [250, 250, 250]], (x, y) => (x ^ y) & 1), format: 'pck' },
  { what: 'depth 2, 9 wide', png: indexedPng(9, 5, 2, entries(4), (x, y) => (x + y) % 4), format: 'i_g' },
  { what: 'depth 4, 5 wide', png: indexedPng(5, 7, 4, entries(16), (x, y) => (x * y) % 16), format: 'mag' },
  { what: 'depth 8, 33 wide', png: indexedPng(33, 2, 8, entries(8), (x) => x % 8), format: 'pck' },
  { what: 'two entries of one colour', png: indexedPng(7, 3, 8, [[0, 0, 0], [90, 200, 30], [90, 200, 30]], (x) => x % 3), format: 'i_g' },
];

// Sets the convert section's options as a user would (every one given, so that no case
// inherits the one before).
async function convertOptions({ format = 'pck', x1 = '0', palette = 'choose', values = '', colors = '', keep = '', dither = 'none', strength = '1.0' } = {}) {
  await page.select('#format', format);
  await page.select('#palette-kind', palette);
  await page.select('#colors', colors);
  await page.select('#dither', dither);
  for (const [id, value] of [['x1', x1], ['palette-values', values], ['keep', keep], ['strength', strength]]) {
    await page.$eval(`#${id}`, (e, v) => { e.value = v; }, value);
  }
}

// The preview canvas as { width, height, rgba }.
const previewCanvas = () => page.$eval('#converted', (e) => ({ hidden: e.closest('figure').hidden, width: e.width, height: e.height,
  rgba: [...e.getContext('2d').getImageData(0, 0, e.width, e.height).data] }));

// The RGBA pixels of a native PNG (an RGB preview).
function rgbaOf(png) {
  const d = decodePng(png);
  const rgba = [];
  for (let i = 0; i < d.width * d.height; i++) rgba.push(...d.data.slice(d.channels * i, d.channels * i + 3), 255);
  return { width: d.width, height: d.height, rgba };
}

// The page's result against the native `convert --format ... --preview` of the same pictures
// and options: the files offered, the lines for the script, the warnings and the preview,
// whose converted side is the block zrkmake builds from each offered file in the palette the
// set uses.
async function assertNativeConversion(pictures, format, nativeOptions, files = {}) {
  const names = Object.keys(pictures);
  const native = runNative(zrktoolPath, ['convert', '--format', format, ...nativeOptions, '--preview', 'preview.png', '--', ...names],
    Object.entries({ ...pictures, ...files }).map(([name, data]) => ({ name, data })));
  assert.equal(native.status, 0, text(native.stderr));
  assert.equal(await textOf('#convert-status'), `converted ${names.length} ${names.length === 1 ? 'picture' : 'pictures'}`);
  assert.equal(await textOf('#setpalet'), text(native.stdout).replace(/\n$/, ''));
  const outputs = names.map((n) => `${n.replace(/\.png$/, '')}.${format}`);
  const offeredFiles = names.length === 1
    ? { [await page.$eval('#convert-download', (a) => a.download)]: await offered('#convert-download') }
    : unzipSync(await offered('#convert-download'));
  if (names.length > 1) assert.equal(await page.$eval('#convert-download', (a) => a.download), `${format}-images.zip`);
  assert.deepEqual(Object.keys(offeredFiles).sort(), [...outputs].sort());
  for (const name of outputs) assert.deepEqual(offeredFiles[name], native.files[name], name);
  const warnings = text(native.stderr);
  assert.equal(await page.$eval('#convert-warnings-box', (e) => e.hidden), warnings === '');
  assert.equal(await textOf('#convert-warnings'), warnings);
  assert.equal(await page.$eval('#convert-messages', (e) => e.hidden), true);
  const canvas = await previewCanvas();
  assert.equal(canvas.hidden, false);
  const { hidden, ...image } = canvas;
  assert.deepEqual(image, rgbaOf(native.files['preview.png']));
  const words = text(native.stdout).split('\n')[0].slice('SetPalet='.length).split(',').map((w) => parseInt(w, 16));
  // The swatch shows the same sixteen entries.
  const swatch = await page.$$eval('#palette-swatch li', (items) => items.map((li) => [li.textContent, getComputedStyle(li.firstChild).backgroundColor]));
  assert.deepEqual(swatch, words.map((w, i) => {
    const [g, r, b] = [(w >> 8) & 15, (w >> 4) & 15, w & 15];
    return [`${i} 0x${[g, r, b].map((v) => v.toString(16).toUpperCase()).join('')}`, `rgb(${r * 17}, ${g * 17}, ${b * 17})`];
  }));
  const sizes = names.map((n) => decodePng(pictures[n])).map((d) => [d.width, d.height]);
  const side = convertedSide({ ...image, rgba: Uint8Array.from(image.rgba) }, sizes);
  outputs.forEach((name, i) => {
    const shown = runNative(zrktoolPath, ['show', name, '-o', 'shown.png'], [{ name, data: offeredFiles[name] }]);
    assert.deepEqual(side[i], wordColours(decodePng(shown.files['shown.png']).data, words), `${name} in the set's palette`);
  });
}

test('a picked PNG converts to the native tool\'s file, lines and preview', { skip: noBrowser || nativeMissing }, async (t) => {
  for (const c of pngs) {
    await t.test(`${c.what} as ${c.format}`, async () => {
      await pick('#pick-png', { 'pic.png': c.png });
      await convertOptions({ format: c.format });
      await act(() => page.click('#convert'));
      assert.equal(await page.$eval('#convert-download', (a) => a.download), `pic.${c.format}`);
      await assertNativeConversion({ 'pic.png': c.png }, c.format, []);
    });
  }
  await pick('#pick-png', { 'big.png': indexedPng(300, 2, 8, entries(2), () => 1) });
  await act(() => page.click('#convert'));
  assert.match(await textOf('#convert-status'), /^refused/);
  assert.equal(await offered('#convert-download'), null);
});

// Truecolor pictures (RGB, or RGBA with `alpha`) drawn by f(x, y) -> [r, g, b, a].
function truecolor(width, height, f, alpha = false) {
  const channels = alpha ? 4 : 3;
  const data = new Uint8Array(width * height * channels);
  for (let i = 0; i < width * height; i++) data.set(f(i % width, Math.floor(i / width)).slice(0, channels), channels * i);
  return encodePng({ width, height, depth: 8, channels, data });
}
const characters = {
  'robot.png': truecolor(14, 12, (x, y) => (x === 0 || y === 0 ? [0, 0, 0] : x === 5 && y === 4 ? [30, 220, 40] : [210, 40, 40])),
  'cat.png': truecolor(10, 9, (x, y) => (x < 2 ? [0, 0, 0, 0] : y % 3 ? [30, 220, 40, 255] : [210, 40, 40, 255]), true),
  'sky.png': truecolor(31, 20, (x, y) => [x * 8, y * 12, 255 - x * 6]),
};
const example = Object.fromEntries(exampleFiles().map((f) => [f.name, f.data]));
const sets = [
  { what: 'three pictures on a palette chosen for them', format: 'pck', options: {}, native: [] },
  { what: 'four colours with entries kept and ordered dithering', format: 'i_g',
    options: { colors: '4', keep: '0=0x000, 3=0xF0F', dither: 'bayer8' }, native: ['--colors', '4', '--keep', '0=0x000', '--keep', '3=0xF0F', '--dither', 'bayer8'] },
  { what: 'Floyd-Steinberg at a quarter as MAG at a left edge', format: 'mag', options: { dither: 'fs', strength: '0.25', x1: '7' }, native: ['--dither', 'fs=0.25', '--x1', '7'] },
  { what: 'bayer2 on two colours', format: 'pck', options: { dither: 'bayer2', colors: '2' }, native: ['--dither', 'bayer2', '--colors', '2'] },
  { what: 'a palette of sixteen values', format: 'pck', options: { palette: 'values', values: '0x000,0x0F0,0xF00,0x00F,0xFF0,0x0FF,0xF0F,0xFFF,0x000,0x00C,0x0C0,0x0CC,0xC00,0xC0C,0xCC0,0xCCC' },
    native: ['--palette', '0x000,0x0F0,0xF00,0x00F,0xFF0,0x0FF,0xF0F,0xFFF,0x000,0x00C,0x0C0,0x0CC,0xC00,0xC0C,0xCC0,0xCCC'] },
  { what: 'the palette of a picked script and the MAG it names', format: 'i_g', options: { palette: 'file' }, pick: { 'demo.zrc': example['demo.zrc'], 'ghost1.mag': example['ghost1.mag'] },
    native: ['--palette', 'demo.zrc'], files: { 'demo.zrc': example['demo.zrc'], 'ghost1.mag': example['ghost1.mag'] } },
  { what: 'the palette of a picked MAG', format: 'mag', options: { palette: 'file' }, pick: { 'orb.mag': example['orb.mag'] }, native: ['--palette', 'orb.mag'], files: { 'orb.mag': example['orb.mag'] } },
];

test('a set of pictures converts in the page with the options of the command line', { skip: noBrowser || nativeMissing }, async (t) => {
  await pick('#pick-png', characters);
  assert.equal(await textOf('#png-name'), Object.keys(characters).join(', '));
  // A palette file asked for and none picked: nothing runs.
  await convertOptions({ palette: 'file' });
  await act(() => page.click('#convert'));
  assert.equal(await textOf('#convert-status'), 'not converted: pick the palette file (a .zrc with the MAG it names, a .mag or a .png)');
  assert.equal(await page.$eval('#converted-figure', (e) => e.hidden), true);
  for (const c of sets) {
    await t.test(c.what, async () => {
      await convertOptions({ format: c.format, ...c.options });
      if (c.pick) await pick('#palette-file', c.pick);
      assert.equal(await page.$eval('#strength-label', (e) => e.hidden), c.options.dither !== 'fs');
      assert.equal(await page.$eval('#palette-file-label', (e) => e.hidden), c.options.palette !== 'file');
      await act(() => page.click('#convert'));
      await assertNativeConversion(characters, c.format, c.native, c.files);
    });
  }
  // Refused: the native message, shown as an error, and nothing offered or previewed.
  for (const [what, options, nativeOptions] of [
    ['a strength over 1', { dither: 'fs', strength: '1.5' }, ['--dither', 'fs=1.5']],
    ['an entry kept beyond the colours', { colors: '3', keep: '5=0x000' }, ['--colors', '3', '--keep', '5=0x000']],
    ['fifteen palette values', { palette: 'values', values: Array(15).fill('0x000').join(',') }, ['--palette', Array(15).fill('0x000').join(',')]],
  ]) {
    await t.test(what, async () => {
      await convertOptions(options);
      await act(() => page.click('#convert'));
      const native = runNative(zrktoolPath, ['convert', '--format', 'pck', ...nativeOptions, '--', ...Object.keys(characters)],
        Object.entries(characters).map(([name, data]) => ({ name, data })));
      assert.notEqual(native.status, 0);
      assert.equal(await textOf('#convert-status'), `refused (exit status ${native.status})`);
      assert.equal(await page.$eval('#convert-status', (e) => e.className), 'error');
      assert.equal(await textOf('#convert-messages'), text(native.stderr));
      assert.equal(await page.$eval('#convert-warnings-box', (e) => e.hidden), true);
      assert.equal(await page.$eval('#setpalet-box', (e) => e.hidden), true);
      assert.equal(await page.$eval('#converted-figure', (e) => e.hidden), true);
      assert.equal(await offered('#convert-download'), null);
    });
  }
});

test('a picked picture that cannot be read is named, and nothing converts until the set is read', { skip: noBrowser }, async () => {
  await page.evaluate(() => {
    window.realArrayBuffer = Blob.prototype.arrayBuffer;
    Blob.prototype.arrayBuffer = function arrayBuffer() {
      if (this.name === 'cat.png') return Promise.reject(new DOMException('The file could not be read.', 'NotReadableError'));
      return window.realArrayBuffer.call(this);
    };
  });
  try {
    await pick('#pick-png', characters);
  } finally {
    await page.evaluate(() => { Blob.prototype.arrayBuffer = window.realArrayBuffer; });
  }
  assert.equal(await textOf('#png-name'), 'cat.png could not be read (the browser could not read the file)');
  assert.equal(await page.$eval('#convert', (b) => b.disabled), true);
  assert.equal(await page.$eval('#convert-result', (e) => e.hidden), true);
  assert.equal(await offered('#convert-download'), null);
  await pick('#pick-png', characters);
  assert.equal(await page.$eval('#convert', (b) => b.disabled), false);
});

test('the convert section fits a desktop and a phone, and every control has a label', { skip: noBrowser }, async (t) => {
  await pick('#pick-png', { 'wide.png': truecolor(255, 40, (x, y) => [x, y * 6, 255 - x]), 'tall.png': truecolor(30, 200, (x, y) => [y, x * 8, 90]) });
  // The controls that options show: the left edge, the strength, and in turn the palette file
  // picker and the values.
  await convertOptions({ format: 'mag', dither: 'fs', palette: 'file' });
  for (const id of ['palette-kind', 'dither', 'format']) await page.$eval(`#${id}`, (e) => e.dispatchEvent(new Event('change')));
  await pick('#palette-file', { 'orb.mag': example['orb.mag'] });
  await act(() => page.click('#convert'));
  assert.equal(await textOf('#convert-status'), 'converted 2 pictures');
  const common = ['format', 'x1', 'palette-kind', 'colors', 'keep', 'dither', 'strength', 'convert', 'convert-add', 'convert-insert'];
  try {
    for (const [kind, own] of [['file', ['palette-file']], ['values', ['palette-values']]]) {
      await page.select('#palette-kind', kind);
      for (const [width, height] of [[1280, 900], [390, 844]]) {
        await t.test(`${kind}, ${width} x ${height}`, async () => {
          await page.setViewport({ width, height, deviceScaleFactor: 1 });
          const layout = await page.$eval('#convert-section', (section) => {
            const shown = (e) => e.getClientRects().length > 0;
            const outside = (e) => e.getBoundingClientRect().right > window.innerWidth + 0.5 || e.getBoundingClientRect().left < -0.5;
            const name = (e) => `${e.tagName.toLowerCase()}#${e.id}`;
            // A text box scrolls inside itself and stays within the page.
            const wide = [...section.querySelectorAll('*')].filter(shown).filter((e) => !e.closest('pre')).filter(outside).map(name);
            const boxes = [...section.querySelectorAll('pre')].filter(shown).filter(outside).map(name);
            // A file input is its label, which is what shows.
            const controls = [...section.querySelectorAll('input, select, button')].filter((e) => shown(e.type === 'file' ? e.labels[0] : e));
            const unlabelled = controls.filter((e) => (e.labels?.[0]?.textContent ?? e.textContent).trim() === '').map((e) => e.id);
            // Nothing elsewhere on the page makes it scroll sideways either.
            const elsewhere = [...document.body.querySelectorAll('*')].filter(shown).filter((e) => !e.closest('pre') && !e.closest('.scroll'))
              .filter(outside).map(name);
            return { wide, boxes, unlabelled, elsewhere, visible: controls.map((e) => e.id).sort(), page: document.documentElement.scrollWidth, view: window.innerWidth };
          });
          assert.deepEqual(layout.wide, []);
          assert.deepEqual(layout.boxes, []);
          assert.deepEqual(layout.unlabelled, []);
          assert.deepEqual(layout.elsewhere, []);
          assert.ok(layout.page <= layout.view, `the page is ${layout.page} wide in ${layout.view}`);
          assert.deepEqual(layout.visible, ['pick-png', ...own, ...common].sort());
        });
      }
    }
  } finally {
    await page.setViewport({ width: 800, height: 600, deviceScaleFactor: 1 });
  }
});

test('the page asked nothing of another origin and logged no error', { skip: noBrowser }, () => {
  assert.ok(requests.length > 0);
  const foreign = requests.filter((url) => !url.startsWith(`${server.origin}/`) && !url.startsWith('blob:') && !url.startsWith('data:'));
  assert.deepEqual(foreign, []);
  assert.deepEqual(problems, []);
});
