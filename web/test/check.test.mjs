// zrktool check in WebAssembly against the native zrktool: the same JSON report and exit
// status for scripts with one mistake each (the page's files suggest names as the folder
// does), at a fixed seed and from the clock.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { exampleFiles, nativeMissing, runNative, text, web, zrktoolPath } from './support.mjs';

const skip = nativeMissing;
const bytes = (s) => new TextEncoder().encode(s);

test('check gives the native report for scripts with one mistake each', { skip }, async (t) => {
  const example = exampleFiles();
  const demo = text(example.find((f) => f.name === 'demo.zrc').data);
  const cases = [
    ['the example', demo],
    ['a misspelt key', demo.replace('Desiner = zrkmake', 'Designer = zrkmake')],
    ['a missing image', demo.replace('FileName3 = orb.mag', 'FileName3 = none.mag')],
    ['no line feed at the end', demo.trimEnd()],
    ['a UTF-8 script', demo.replace('Message = Night-sea-demo', 'Message = 夜の海')],
    ['a value out of range', demo.replace('Char2DispX = 300', 'Char2DispX = 900')],
    ['full-width digits', demo.replace('Char2DispX = 300', 'Char2DispX = ３００')],
    ['letters and a unit after digits', demo.replace('Char2DispX = 300', 'Char2DispX = 3OO\nChar2DispY = 250px')],
    ['a byte that wraps', demo.replace('Char2DispX = 300', 'Char2DispX = 300\nChar1Pt1Time = 999')],
    ['a key given twice', demo.replace('FileName3 = orb.mag', 'FileName3 = orb.mag\nFileName3 = orb.mag')],
    ['two letters swapped', demo.replace('Char2DispX = 300', 'Char2DsipX = 300')],
    ['an image name in another case', demo.replace('FileName3 = orb.mag', 'FileName3 = Orb.MAG')],
    ['past the right edge', demo.replace('Char2DispX = 300', 'Char2DispX = 620')],
    ['overlapping characters', demo.replace('Char2DispY = 250', 'Char2DispY = 250\nChar1DispX = 300\nChar1DispY = 250')],
  ];
  for (const [name, script] of cases) {
    await t.test(name, async () => {
      const files = [...example.filter((f) => f.name !== 'demo.zrc'), { name: 'demo.zrc', data: bytes(script) }];
      const native = runNative(zrktoolPath, ['check', '--format', 'json', 'demo.zrc'], files, { SOURCE_DATE_EPOCH: '7' });
      const r = await web.check({ files, script: 'demo.zrc', env: { SOURCE_DATE_EPOCH: '7' } });
      assert.equal(r.status, native.status);
      assert.equal(r.error, text(native.stderr));
      assert.deepEqual(r.report, JSON.parse(text(native.stdout)));
    });
  }
});

test('check reads a misspelt key where it is, and the clock seeds it when no seed is given', { skip }, async () => {
  const files = [{ name: 's.zrc', data: bytes('CharNo = 1\nDesigner = me\nFileName1 = fish1.pck\nChar1Pattern1 = FileName1\n') },
    ...exampleFiles().filter((f) => f.name === 'fish1.pck')];
  const r = await web.check({ files, script: 's.zrc' });
  assert.equal(r.status, 1);
  assert.equal(r.report.compiles, false);
  const first = r.report.diagnostics[0];
  assert.deepEqual([first.line, first.column, first.code, first.severity], [2, 1, 'unknown-key', 'error']);
  assert.equal(first.message, "unknown key 'Designer'; did you mean 'Desiner'?");
  await assert.rejects(web.check({ files }), TypeError);
});

test('check takes a script whose name starts with "-" as a name, and a bad seed stays with its call', async (t) => {
  const example = exampleFiles();
  const demo = example.find((f) => f.name === 'demo.zrc').data;
  const images = example.filter((f) => f.name !== 'demo.zrc');
  await t.test('-x.zrc', async () => {
    const r = await web.check({ files: [...images, { name: '-x.zrc', data: demo }], script: '-x.zrc', env: { SOURCE_DATE_EPOCH: '7' } });
    assert.equal(r.error, '');
    assert.equal(r.status, 0);
    assert.equal(r.report.file, '-x.zrc');
    assert.equal(r.report.compiles, true);
  });
  await t.test('SOURCE_DATE_EPOCH', async () => {
    const files = [...images, { name: 'demo.zrc', data: demo }];
    const before = await web.check({ files, script: 'demo.zrc' });
    assert.equal(before.report.compiles, true);
    const bad = await web.check({ files, script: 'demo.zrc', env: { SOURCE_DATE_EPOCH: '12a' } });
    assert.equal(bad.report.compiles, false);
    assert.ok(bad.report.diagnostics.some((d) => d.severity === 'error'), JSON.stringify(bad.report.diagnostics));
    // The next calls, without a seed and with a good one, know nothing of it.
    assert.deepEqual(await web.check({ files, script: 'demo.zrc' }), before);
    assert.equal((await web.check({ files, script: 'demo.zrc', env: { SOURCE_DATE_EPOCH: '7' } })).report.compiles, true);
  });
});
