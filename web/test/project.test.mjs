// The page's working set in memory (no database): adding, replacing, refusing names the
// compile cannot hold, renaming, the script and the seed, and the compile input that it gives.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { test } from 'node:test';

import { demoZrk, exampleFiles, siteDir, web } from './support.mjs';

const { Project } = await import(join(siteDir, 'project.js'));

const bytes = (...b) => Uint8Array.from(b);
const example = () => exampleFiles().map((f) => ({ path: f.name, data: f.data }));

// A set in memory and the details of the 'change' events it dispatches.
async function openWith(files = []) {
  const project = await Project.open({ db: null });
  if (files.length > 0) project.replace({ files });
  const events = [];
  project.addEventListener('change', (e) => events.push(e.detail));
  return { project, events };
}

test('a file of a name in the set replaces it with a note; names the compile cannot hold are refused', async () => {
  const { project, events } = await openWith([{ path: 'a.zrc', data: bytes(1) }, { path: 'img/b.pck', data: bytes(2) }, { path: 'x', data: bytes(3) }]);
  const result = project.add([
    { path: 'img/b.pck', data: bytes(9, 9) },
    { path: 'c.i_g', data: bytes(4) },
    { path: '', data: bytes(0) },
    { path: 'smile\u{1f600}.pck', data: bytes(0) },
    { path: '../up.pck', data: bytes(0) },
    { path: '/top.pck', data: bytes(0) },
    { path: 'img//d.pck', data: bytes(0) },
    { path: 'img\\b.pck', data: bytes(0) },
    { path: 'img\u00a5b.pck', data: bytes(0) },
    { path: 'x/y.pck', data: bytes(0) },
    { path: 'img', data: bytes(0) },
    { path: 'e.pck', data: 'text' },
  ]);
  assert.deepEqual(result, {
    replaced: ['img/b.pck'],
    refused: [
      { path: '', reason: 'the name is empty' },
      { path: 'smile\u{1f600}.pck', reason: 'the name has no Shift-JIS code' },
      { path: '../up.pck', reason: 'the name holds "." or ".."' },
      { path: '/top.pck', reason: 'the name begins with a folder separator' },
      { path: 'img//d.pck', reason: 'the name has an empty folder name' },
      { path: 'img\\b.pck', reason: 'the compile takes it for img/b.pck, in the set' },
      { path: 'img\u00a5b.pck', reason: 'the compile takes it for img/b.pck, in the set' },
      { path: 'x/y.pck', reason: 'x, in the set, is a file, not a folder' },
      { path: 'img', reason: 'it is the folder of img/b.pck, in the set' },
      { path: 'e.pck', reason: 'e.pck: the data must be a Uint8Array' },
    ],
  });
  assert.deepEqual(project.files, [
    { path: 'a.zrc', data: bytes(1) },
    { path: 'c.i_g', data: bytes(4) },
    { path: 'img/b.pck', data: bytes(9, 9) },
    { path: 'x', data: bytes(3) },
  ]);
  assert.deepEqual(events, [{ what: 'files', note: 'replaced img/b.pck' }]);
  // A two-byte character whose second byte is 0x5C holds no separator.
  assert.deepEqual(project.add([{ path: '\u8868/\u30bd.pck', data: bytes(5) }]), { replaced: [], refused: [] });
  assert.throws(() => project.put('\u{1f600}.zrc', bytes(1)), { name: 'RangeError', message: '\u{1f600}.zrc: the name has no Shift-JIS code' });
});

test('remove and rename keep the script chosen where it can be, and refuse taken or empty names', async () => {
  const { project, events } = await openWith([
    { path: 'a.zrc', data: bytes(1) },
    { path: 'b.zrc', data: bytes(2) },
    { path: 'p.pck', data: bytes(3) },
  ]);
  assert.equal(project.scriptPath, 'a.zrc', 'the first script when none is chosen');
  project.setScript('b.zrc');
  project.rename('b.zrc', 'sub/night.zrc');
  assert.equal(project.scriptPath, 'sub/night.zrc');
  assert.deepEqual(project.file('sub/night.zrc'), { path: 'sub/night.zrc', data: bytes(2) });
  assert.equal(project.file('b.zrc'), undefined);
  const refusals = [
    { to: 'a.zrc', message: 'p.pck cannot be renamed to a.zrc: that name is taken' },
    { to: '', message: 'p.pck cannot be renamed to an empty name' },
    { to: 'sub', message: 'p.pck cannot be renamed to sub: it is the folder of sub/night.zrc, in the set' },
    { to: '\u{1f600}', message: 'p.pck cannot be renamed to \u{1f600}: the name has no Shift-JIS code' },
  ];
  for (const r of refusals) assert.throws(() => project.rename('p.pck', r.to), { message: r.message }, r.to);
  assert.throws(() => project.rename('gone.pck', 'x.pck'), { message: 'there is no file gone.pck' });
  assert.throws(() => project.setScript('p.pck'), { message: 'p.pck is not a script (.zrc)' });
  assert.deepEqual(project.files.map((f) => f.path), ['a.zrc', 'p.pck', 'sub/night.zrc']);
  project.remove('sub/night.zrc');
  assert.equal(project.scriptPath, 'a.zrc');
  project.remove('a.zrc');
  assert.equal(project.scriptPath, null);
  assert.throws(() => project.compileInput(), { message: 'the set has no script (.zrc)' });
  assert.deepEqual(events, [
    { what: 'script' },
    { what: 'files', note: 'renamed b.zrc to sub/night.zrc' },
    { what: 'files' },
    { what: 'files' },
  ]);
});

test('the seed stays until changed; a new seed is another number of digits', async () => {
  const { project, events } = await openWith();
  assert.equal(project.seed, '1');
  for (const bad of ['', '-1', '1.5', ' 7', '0x10']) {
    assert.throws(() => project.setSeed(bad), { name: 'RangeError', message: `the seed must be a number of decimal digits, not "${bad}"` });
  }
  project.setSeed('0');
  for (let i = 0; i < 20; i++) {
    const before = project.seed;
    const seed = project.newSeed();
    assert.match(seed, /^[0-9]+$/);
    assert.ok(Number(seed) < 65536, 'the compile takes the low 16 bits');
    assert.notEqual(seed, before);
    assert.equal(project.seed, seed);
  }
  assert.equal(events.length, 21);
  assert.ok(events.every((e) => e.what === 'seed'));
});

test('replace takes the whole set or, when one file cannot be held, changes nothing', async () => {
  const { project, events } = await openWith(example());
  const before = project.files;
  const refused = [
    { files: [{ path: 'a.zrc', data: bytes(1) }, { path: 'a\\..\\..', data: bytes(1) }], message: 'a\\..\\..: the name holds "." or ".."' },
    { files: [{ path: 'a/b.pck', data: bytes(1) }, { path: 'a\\b.pck', data: bytes(1) }], message: 'a\\b.pck: the set already holds a/b.pck' },
    { files: [{ path: 'a', data: bytes(1) }, { path: 'a/b.pck', data: bytes(1) }], message: 'a: it is the folder of a/b.pck, in the set' },
    { files: [{ path: 'a.zrc', data: bytes(1) }], scriptPath: 'b.zrc', message: 'the script b.zrc is not in the set' },
    { files: [{ path: 'a.zrc', data: bytes(1) }], seed: 'x', message: 'the seed must be a number of decimal digits, not "x"' },
  ];
  for (const r of refused) assert.throws(() => project.replace(r), { name: 'RangeError', message: r.message });
  assert.deepEqual(project.files, before);
  assert.deepEqual(events, []);
  project.replace({ files: [{ path: 'w/n.zrc', data: bytes(7) }], scriptPath: 'w/n.zrc', seed: '42' });
  assert.deepEqual([project.files, project.scriptPath, project.seed], [[{ path: 'w/n.zrc', data: bytes(7) }], 'w/n.zrc', '42']);
  assert.deepEqual(events, [{ what: 'all' }]);
});

test('the compile input runs the script in its folder at the seed, and compiles the example to the golden file', async () => {
  const { project } = await openWith(example().map((f) => ({ path: `\u591c/${f.path}`, data: f.data })));
  project.setSeed('0');
  const input = project.compileInput();
  assert.deepEqual(input.args, [bytes(0x64, 0x65, 0x6d, 0x6f, 0x2e, 0x7a, 0x72, 0x63)]);
  assert.deepEqual(input.cwd, bytes(0x96, 0xe9, 0x2f), 'the folder in CP932');
  assert.deepEqual(input.env, { SOURCE_DATE_EPOCH: '0' });
  assert.deepEqual(input.files.map((f) => f.name), project.files.map((f) => web.encodeCp932(f.path)));
  const r = await web.compile(input);
  assert.equal(r.status, 0, web.decodeCp932(r.console));
  assert.deepEqual(r.files.map((f) => [web.decodeCp932(f.name), f.data]), [['\u591c/demo.zrk', demoZrk]]);
  // The bytes handed in are the set's own copy.
  const given = bytes(1, 2);
  project.put('copy.pck', given);
  given[0] = 9;
  assert.deepEqual(project.file('copy.pck').data, bytes(1, 2));
});
