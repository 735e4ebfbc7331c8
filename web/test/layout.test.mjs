// The header's description as the module hands it to the page, and the page's table of
// header fields read through it.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { act as actOn, findChromium, launch, serve } from './browser.mjs';
import { demoZrk, requireOrSkip, siteDir, web } from './support.mjs';

const { firstSteps, headerFieldRows, possibleSteps } = await import(join(siteDir, 'header_fields.js'));
const noBrowser = requireOrSkip(findChromium() ? false : 'no chromium on PATH (apt-get install chromium) and CHROMIUM not set');

test('the description tiles the header and the records, and every key names a field', async () => {
  const layout = await web.headerLayout();
  assert.equal(layout.header_size, 310);
  assert.equal(layout.record_offset + layout.records * layout.record_size, layout.header_size);
  for (const [fields, end] of [[layout.fields, layout.record_offset], [layout.record_fields, layout.record_size]]) {
    let next = 0;
    for (const f of fields) {
      assert.equal(f.offset, next, f.name);
      assert.equal(f.default.length, f.count, f.name);
      next += f.size * f.count;
    }
    assert.equal(next, end);
  }
  const names = { global: new Set(layout.fields.map((f) => f.name)), character: new Set(layout.record_fields.map((f) => f.name)) };
  for (const k of layout.keys) {
    for (const name of [k.field, k.copy].filter(Boolean)) assert.ok(names[k.family].has(name), `${k.text} ${name}`);
  }
  assert.deepEqual(layout.keys.find((k) => k.text === 'Per255='), {
    text: 'Per255=', family: 'character', low: 0, high: 255, field: 'Per255', copy: '', meaning: 'A rate out of 255.',
  });
});

test('the table of header fields shows the bundled example as info --json does', async () => {
  const layout = await web.headerLayout();
  const rows = headerFieldRows(layout, demoZrk);
  const info = JSON.parse((await web.inspect(demoZrk, { json: true })).text);
  const value = (name) => rows.find((r) => r[1] === name)?.[2];
  assert.deepEqual(rows.find((r) => r[1] === 'Time'), [66, 'Time', String(info.Time), 'Time=']);
  assert.equal(value('CharNoCopy'), String(info.CharNoCopy));
  assert.equal(value('PlaneSegment[G]'), `0x${info.PlaneTable[2].PlaneSegment.toString(16).toUpperCase().padStart(4, '0')}`);
  assert.equal(value('SetPalet[15]'), info.SetPalet[15].replace(/^0x/, '0x0'));
  for (const [j, c] of info.characters.entries()) {
    for (const name of ['DispX', 'Move1AddX', 'Pattern2Offset']) assert.equal(value(`Char${j + 1} ${name}`), String(c[name]), `Char${j + 1} ${name}`);
  }
  // Reserved bytes have no row; the texts one each.
  assert.equal(rows.filter((r) => r[1].endsWith('reserved')).length, 0);
  assert.equal(rows.filter((r) => r[1] === 'Message').length, 1);
});

test('each character\'s first step is the file\'s, and the steps its masks allow are those the seeding can draw', async (t) => {
  const info = JSON.parse((await web.inspect(demoZrk, { json: true })).text);
  const steps = firstSteps(await web.headerLayout(), demoZrk);
  assert.equal(steps.length, info.CharNo);
  for (const [j, c] of steps.entries()) {
    const r = info.characters[j];
    assert.deepEqual([c.x, c.y, c.width, c.height, c.velocityX, c.velocityY, c.moveTimer],
      [r.DispX, r.DispY, r.SizeX, r.SizeY, r.VelocityX, r.VelocityY, r.MoveTimer], `Char${j + 1}`);
    assert.ok(c.stepsX.includes(c.velocityX) && c.stepsY.includes(c.velocityY), `Char${j + 1}'s step is one the masks allow`);
  }
  assert.deepEqual(firstSteps(await web.headerLayout(), demoZrk.slice(0, 309)), []);
  // (mask AND q) + add for q in 0..254, a signed byte.
  const cases = [
    ['the default', 3, -2, [-2, -1, 0, 1]],
    ['a mask of 0: the addend alone', 0, 3, [3]],
    ['a mask with a gap', 5, -2, [-2, -1, 2, 3]],
    ['wrapping past 127', 3, 126, [-128, -127, 126, 127]],
  ];
  for (const [what, mask, add, want] of cases) await t.test(what, () => assert.deepEqual(possibleSteps(mask, add), want));
  await t.test('a mask of 255 never draws 255', () => {
    const all = possibleSteps(255, 0);
    assert.equal(all.length, 255);
    assert.equal(all.includes(-1), false);
  });
});

test('the page lists every header field of an opened resource file', { skip: noBrowser }, async () => {
  const server = await serve(siteDir);
  const chrome = await launch();
  const dir = mkdtempSync(join(tmpdir(), 'zrk-layout-'));
  try {
    const page = await chrome.browser.newPage();
    await page.setViewport({ width: 1100, height: 1400, deviceScaleFactor: 1 });
    await page.goto(`${server.origin}/`);
    await page.waitForSelector('body[data-ready="true"]');
    writeFileSync(join(dir, 'demo.zrk'), demoZrk);
    await actOn(page, async () => (await page.$('#open-zrk')).uploadFile(join(dir, 'demo.zrk')));
    await page.waitForFunction(() => document.querySelector('#header-fields tbody').rows.length > 0);
    const cells = await page.$$eval('#header-fields tbody tr', (trs) => trs.map((tr) => [...tr.cells].map((td) => td.textContent)));
    const want = headerFieldRows(await web.headerLayout(), demoZrk).map((row) => row.map(String));
    assert.deepEqual(cells, want);
    assert.deepEqual(cells.find((r) => r[1] === 'Char1 Move1MaskX'), ['170', 'Char1 Move1MaskX', want.find((r) => r[1] === 'Char1 Move1MaskX')[2], 'Move1MaskX=']);
    if (process.env.ZRK_SHOT_DIR) {
      await page.$eval('#header-fields', (t) => { t.closest('details').open = true; });
      await (await page.$('#inspect-section')).screenshot({ path: join(process.env.ZRK_SHOT_DIR, 'header-fields.png') });
    }
  } finally {
    await chrome.close();
    await server.close();
    rmSync(dir, { recursive: true, force: true });
  }
});
