// The module's compile() under node: the bundled example, the seed's rules, path names and
// Shift-JIS names.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { demoZrk, exampleFiles, nativeMissing, runNative, web, zrkmakePath, text } from './support.mjs';

const { compile, decodeCp932, encodeCp932 } = web;
const banner = 'ZRK ResourceFile Make Utility\tVersion 0.81\tzrkmake project\n';

test('the bundled example compiles to the golden file at seed 0', async () => {
  const r = await compile({ files: exampleFiles(), args: ['demo.zrc'], env: { SOURCE_DATE_EPOCH: '0' } });
  assert.equal(r.status, 0);
  assert.equal(decodeCp932(r.console), `${banner}Compleate\n`);
  assert.equal(r.files.length, 1);
  assert.equal(text(r.files[0].name), 'demo.zrk');
  assert.deepEqual(r.files[0].data, demoZrk);
});

test('SOURCE_DATE_EPOCH follows the command line, and now stands in when it is absent', async (t) => {
  const files = exampleFiles();
  const seeded = async (env, now) => compile({ files, args: ['demo.zrc'], env, now });
  // Only the low 16 bits count: 65536 and now = 65536 give the seed-0 file.
  for (const [env, now] of [[{ SOURCE_DATE_EPOCH: '65536' }, 5], [{ SOURCE_DATE_EPOCH: '000' }, 5], [{}, 65536], [{}, 0]]) {
    await t.test(`${JSON.stringify(env)} now ${now}`, async () => {
      const r = await seeded(env, now);
      assert.equal(r.status, 0);
      assert.deepEqual(r.files[0].data, demoZrk);
    });
  }
  const one = await seeded({ SOURCE_DATE_EPOCH: '1' }, 0);
  assert.notDeepEqual(one.files[0].data, demoZrk, 'another seed gives another file');
  assert.deepEqual((await seeded({}, 1)).files[0].data, one.files[0].data);
  assert.deepEqual((await seeded({}, -65535)).files[0].data, one.files[0].data, 'a negative time keeps its low 16 bits');

  for (const bad of ['', '-1', ' 1', '1 ', '0x10', '1e3', '１']) {
    await t.test(`refused: ${JSON.stringify(bad)}`, async () => {
      const r = await seeded({ SOURCE_DATE_EPOCH: bad }, 0);
      assert.equal(r.status, 255);
      assert.deepEqual(r.files, []);
      assert.match(decodeCp932(r.console), /^ZRK ResourceFile Make Utility.*\nError : SOURCE_DATE_EPOCH/s);
    });
  }
});

test('SOURCE_DATE_EPOCH gives the same console and file as the native command line',
  { skip: nativeMissing }, async (t) => {
    const files = exampleFiles();
    for (const epoch of ['0', '722', '4294967297', '', 'x']) {
      await t.test(JSON.stringify(epoch), async () => {
        const native = runNative(zrkmakePath, ['demo.zrc'], files, { SOURCE_DATE_EPOCH: epoch });
        const r = await compile({ files, args: ['demo.zrc'], env: { SOURCE_DATE_EPOCH: epoch } });
        assert.equal(r.status, native.status);
        assert.deepEqual(r.stdout, native.stdout);
        assert.deepEqual(r.stderr, native.stderr);
        const written = native.files['demo.zrk'];
        assert.deepEqual(r.files.map((f) => f.data), written ? [written] : []);
      });
    }
  });

// A script in a folder that names its images with '..', '.', '/' and '\'.
function folderFiles(names) {
  const example = Object.fromEntries(exampleFiles().map((f) => [f.name, f.data]));
  const script = 'CharNo=2\nFileName1=' + names[0] + '\nFileName2=' + names[1] + '\n' +
    'Char1Pattern1=FileName1\nChar2Pattern1=FileName2\nChar2DispX=300\nChar2DispY=250\nTime=300\n';
  return [
    { name: 'work/scripts/s.zrc', data: new TextEncoder().encode(script) },
    { name: 'work\\pics\\fish1.pck', data: example['fish1.pck'] },
    { name: './work/pics/./orb.mag', data: example['orb.mag'] },
  ];
}

test('names are paths: folders by / and \\, with . and .. resolved', async (t) => {
  const cases = [
    { names: ['../pics/fish1.pck', '..\\pics\\orb.mag'], cwd: 'work/scripts', args: ['s.zrc'], out: 'work/scripts/s.zrk' },
    { names: ['./../pics/fish1.pck', '../scripts/../pics/orb.mag'], cwd: 'work\\scripts', args: ['.\\s.zrc'], out: 'work/scripts/s.zrk' },
    { names: ['work/pics/fish1.pck', '/work/pics/orb.mag'], cwd: '', args: ['work/scripts/s.zrc'], out: 'work/scripts/s.zrk' },
    { names: ['work/pics/fish1.pck', 'work/pics/orb.mag'], cwd: '', args: ['work/x/../scripts/s.zrc'], out: 'work/scripts/s.zrk' },
    // Above the top folder, '..' stays at the top.
    { names: ['../../../work/pics/fish1.pck', '../work/pics/orb.mag'], cwd: '', args: ['/../work/scripts/s.zrc'], out: 'work/scripts/s.zrk' },
  ];
  for (const c of cases) {
    await t.test(`${c.names.join(' ')} from ${JSON.stringify(c.cwd)}`, async () => {
      const r = await compile({ files: folderFiles(c.names), args: c.args, cwd: c.cwd, env: { SOURCE_DATE_EPOCH: '0' } });
      assert.equal(decodeCp932(r.console).split('\n').at(-2), 'Compleate');
      assert.equal(r.status, 0);
      assert.deepEqual(r.files.map((f) => text(f.name)), [c.out]);
    });
  }
  const missing = await compile({ files: folderFiles(['../pics/fish1.pck', 'pics/orb.mag']), args: ['s.zrc'], cwd: 'work/scripts' });
  assert.equal(missing.status, 255, 'a name relative to the wrong folder is not found');
  assert.match(decodeCp932(missing.console), /\[pics\/orb\.mag\]\n$/);
  assert.deepEqual(missing.files, []);
});

test('Shift-JIS names: strings are encoded to CP932, a trail byte 0x5C is no folder separator', async () => {
  const fish = exampleFiles().find((f) => f.name === 'fish1.pck').data;
  // 表 is 0x95 0x5C and ソ 0x83 0x5C: both end in the byte of '\'.
  const name = '表示/ソ.pck';
  assert.deepEqual(encodeCp932(name), Uint8Array.from([0x95, 0x5c, 0x8e, 0xa6, 0x2f, 0x83, 0x5c, 0x2e, 0x70, 0x63, 0x6b]));
  const script = Uint8Array.from([...new TextEncoder().encode('CharNo=1\nFileName1='), ...encodeCp932(name),
    ...new TextEncoder().encode('\nChar1Pattern1=FileName1\nTime=300\n')]);
  for (const given of [name, encodeCp932(name), '表示\\ソ.pck']) {
    const r = await compile({ files: [{ name: '台本.zrc', data: script }, { name: given, data: fish }], args: ['台本.zrc'], env: { SOURCE_DATE_EPOCH: '0' } });
    assert.equal(r.status, 0, decodeCp932(r.console));
    assert.deepEqual(r.files.map((f) => decodeCp932(f.name)), ['台本.zrk']);
  }
  // Under a name that differs in its trail byte the file is not found.
  const other = await compile({ files: [{ name: '台本.zrc', data: script }, { name: '表示/ゾ.pck', data: fish }], args: ['台本.zrc'] });
  assert.equal(other.status, 255);
  assert.throws(() => encodeCp932('a\u{1F600}.pck'), RangeError);
  await assert.rejects(compile({ files: [{ name: '\u{1F600}.pck', data: fish }], args: ['x.zrc'] }), RangeError);
});

test('a failed run writes nothing and says why; runs do not share files', async () => {
  const r = await compile({ files: [], args: ['none.zrc'] });
  assert.equal(r.status, 255);
  assert.deepEqual(r.files, []);
  const usage = await compile({ files: exampleFiles(), args: [] });
  assert.equal(decodeCp932(usage.console), `${banner}Usage : zrkmake [filename.zrc]\n`);
  assert.equal(usage.status, 255);
  const blocked = await compile({ files: [...exampleFiles(), { name: 'demo.zrk/old', data: new Uint8Array(1) }], args: ['demo.zrc'] });
  assert.equal(blocked.status, 255, 'a folder stands where the output would go');
  assert.equal(decodeCp932(blocked.console).split('\n').at(-2), "Error : Can't write open [demo.zrk]");
  assert.deepEqual(blocked.files, []);
  const first = await compile({ files: exampleFiles(), args: ['demo.zrc'], env: { SOURCE_DATE_EPOCH: '0' } });
  const again = await compile({ files: [], args: ['demo.zrc'], env: { SOURCE_DATE_EPOCH: '0' } });
  assert.equal(first.status, 0);
  assert.equal(again.status, 255, 'the files of one run are gone in the next');
});

test('arguments are checked', async () => {
  await assert.rejects(compile({ files: [{ name: 'a', data: 'text' }] }), TypeError);
  await assert.rejects(compile({ files: [{ data: new Uint8Array(1) }] }), TypeError);
  await assert.rejects(compile({ args: [1] }), TypeError);
  await assert.rejects(compile({ env: { SOURCE_DATE_EPOCH: 0 } }), TypeError);
  await assert.rejects(compile({ now: NaN }), TypeError);
});
