// The page's working set in memory (no database): adding, replacing, refusing names the
// compile cannot hold, renaming, the script and the seed, and the compile input that it gives.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { test } from 'node:test';

import { demoZrk, exampleFiles, nativeMissing, runNative, siteDir, web, zrktoolPath } from './support.mjs';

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
  // A two-byte character whose second byte is 0x5C holds no separator, last in a name too
  // (ソ 83 5C, 表 95 5C, 纊 FA 5C, the IBM row).
  assert.deepEqual(project.add([
    { path: '\u8868/\u30bd.pck', data: bytes(5) },
    { path: 'k\u7e8a', data: bytes(6) },
    { path: '\u7e8a/\u8868', data: bytes(7) },
  ]), { replaced: [], refused: [] });
  assert.deepEqual(project.compileInput().files.find((f) => f.data[0] === 6).name, bytes(0x6b, 0xfa, 0x5c));
  // A file past what one compile can take is refused when added, by its name.
  const huge = new Uint8Array(web.maxRequestBytes + 1);
  assert.deepEqual(project.add([{ path: 'huge.pck', data: huge }, { path: 'small.pck', data: bytes(1) }]).refused,
    [{ path: 'huge.pck', reason: `the file is ${web.maxRequestBytes + 1} bytes, more than the ${web.maxRequestBytes} bytes that one compile can take` }]);
  assert.throws(() => project.put('huge.pck', huge), { name: 'RangeError', message: /^huge\.pck: the file is \d+ bytes, more than/ });
  assert.equal(project.file('huge.pck'), undefined);
  // Nor files that together come to more: the one that would pass the limit is named.
  const half = new Uint8Array(web.maxRequestBytes / 2);
  const { refused } = project.add([{ path: 'h1.pck', data: half }, { path: 'h2.pck', data: half }]);
  assert.deepEqual(refused.map((r) => r.path), ['h2.pck']);
  assert.match(refused[0].reason, new RegExp(`^with it the files come to \\d+ bytes, more than the ${web.maxRequestBytes} bytes that one compile can take$`));
  project.put('h1.pck', bytes(1));
  assert.deepEqual(project.add([{ path: 'h2.pck', data: half }]).refused, [], 'a file replaced counts with its new size');
  project.remove('h1.pck');
  project.remove('h2.pck');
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

test('each script keeps its own draft until its bytes are put; a rename takes it along', async () => {
  const { project, events } = await openWith([{ path: 'a.zrc', data: bytes(1) }, { path: 'b.zrc', data: bytes(2) }]);
  project.setDraft('a.zrc', 'a \u{1f600}');
  project.setDraft('b.zrc', 'b \u{1f600}');
  assert.deepEqual([project.draftOf('a.zrc'), project.draftOf('b.zrc')], ['a \u{1f600}', 'b \u{1f600}']);
  project.put('a.zrc', bytes(3));
  project.rename('b.zrc', 'c.zrc');
  assert.deepEqual([project.draftOf('a.zrc'), project.draftOf('b.zrc'), project.draftOf('c.zrc')], [undefined, undefined, 'b \u{1f600}']);
  assert.throws(() => project.setDraft('gone.zrc', 'x'), { message: 'there is no file gone.zrc' });
  const before = project.snapshot();
  project.replace({ files: [{ path: 'n.zrc', data: bytes(4) }] });
  assert.equal(project.draftOf('c.zrc'), undefined);
  project.replace(before);
  assert.deepEqual(project.files, [{ path: 'a.zrc', data: bytes(3) }, { path: 'c.zrc', data: bytes(2) }]);
  assert.deepEqual(events.map((e) => e.what), ['files', 'files', 'all', 'all'], 'a draft is no change of the set');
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
    { files: [{ path: 'a.zrc', data: new Uint8Array(web.maxRequestBytes) }, { path: 'b.pck', data: bytes(1) }], message: `b.pck: with it the files come to ${web.maxRequestBytes + 1} bytes, more than the ${web.maxRequestBytes} bytes that one compile can take` },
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

// ---------------------------------------------------------------------------------------
// The zip, the link and the missing images.

const { projectZip, readProjectZip } = await import(join(siteDir, 'project_zip.js'));
const { linkLimit, readShareFragment, shareFragment, shareLink, shareLimit } = await import(join(siteDir, 'share_link.js'));
const { depfileImages, missingImages, readEntries, readPicked } = await import(join(siteDir, 'files_panel.js'));
const { deflateSync, unzipSync, zipSync } = await import(join(siteDir, 'vendor', 'fflate', 'browser.js'));

// A script whose CP932 bytes a text round trip would change: a 0x5C second byte (ソ), a lone
// 0x80, a carriage return and the end mark 0x1A with bytes after it.
const awkwardScript = Uint8Array.from([...web.encodeCp932('; \u30bd\u8868\r\nCharNo = 1\n'), 0x80, 0x0a, 0x1a, 0xff, 0x00]);
// Bytes that deflate does not shrink.
function noise(n, seed) {
  let x = seed;
  return Uint8Array.from({ length: n }, () => {
    x ^= x << 13;
    x ^= x >>> 17;
    x ^= x << 5;
    return x & 255;
  });
}

test('a project zip opens to the same set, script, seed and resource file', async () => {
  const { project } = await openWith([
    ...example().map((f) => ({ path: `\u591c/${f.path}`, data: f.data })),
    { path: 'a.zrc', data: awkwardScript },
  ]);
  project.setScript('\u591c/demo.zrc');
  project.setSeed('4242');
  const zip = projectZip(project, { zrk: { name: '\u591c/demo.zrk', data: demoZrk } });
  assert.deepEqual(projectZip(project, { zrk: { name: '\u591c/demo.zrk', data: demoZrk } }), zip, 'the same set gives the same bytes');
  const opened = readProjectZip(zip);
  assert.deepEqual(opened, { files: project.files, scriptPath: '\u591c/demo.zrc', seed: '4242', zrk: { name: '\u591c/demo.zrk', data: demoZrk } });
  const { project: again } = await openWith();
  again.replace(opened);
  assert.deepEqual([again.files, again.scriptPath, again.seed], [project.files, project.scriptPath, project.seed]);

  // A zip of a folder made elsewhere: no record, names in Shift-JIS without the UTF-8 mark.
  const plain = zipSync({ 'QQ/b.zrc': bytes(2), 'QQ/a.zrc': bytes(1), 'QQ/p.pck': bytes(3), 'QQ/': new Uint8Array(0) });
  for (let i = 0; i + 1 < plain.length; i++) {
    if (plain[i] === 0x51 && plain[i + 1] === 0x51) plain.set([0x96, 0xe9], i);
  }
  assert.deepEqual(readProjectZip(plain), {
    files: [{ path: '\u591c/a.zrc', data: bytes(1) }, { path: '\u591c/b.zrc', data: bytes(2) }, { path: '\u591c/p.pck', data: bytes(3) }],
    scriptPath: '\u591c/a.zrc',
    seed: undefined,
    zrk: undefined,
  });
});

test('a zip that is none, holds no script, leads out of its folder or is too big is refused', () => {
  const over = new Uint8Array(web.maxRequestBytes - 10);
  const cases = [
    { name: 'no zip', data: noise(300, 1), message: /^not a zip file \(/ },
    { name: 'no script', data: zipSync({ 'a.pck': bytes(1) }), message: /^the zip holds no script \(\.zrc\)$/ },
    { name: 'parent', data: zipSync({ 'a.zrc': bytes(1), '../b.pck': bytes(1) }), message: /^the zip holds \.\.\/b\.pck, a path outside its folder$/ },
    { name: 'inner parent', data: zipSync({ 'a/../../a.zrc': bytes(1) }), message: /^the zip holds a\/\.\.\/\.\.\/a\.zrc, a path outside its folder$/ },
    { name: 'absolute', data: zipSync({ '/etc/a.zrc': bytes(1) }), message: /^the zip holds \/etc\/a\.zrc, a path outside its folder$/ },
    { name: 'drive', data: zipSync({ 'C:a.zrc': bytes(1) }), message: /^the zip holds C:a\.zrc, a path outside its folder$/ },
    { name: 'no Shift-JIS code', data: zipSync({ 'a.zrc': bytes(1), '\u{1f600}.pck': bytes(1) }), message: /^the zip holds \u{1f600}\.pck: the name has no Shift-JIS code$/u },
    { name: 'too big', data: zipSync({ 'a.zrc': bytes(1), 'b.pck': over, 'c.pck': bytes(...new Array(20).fill(7)) }, { level: 1 }), message: new RegExp(`^the zip's files come to more than the ${web.maxRequestBytes} bytes that one compile can take$`) },
    { name: 'CRC', data: patched(zipSync({ 'a.zrc': bytes(1, 2, 3) }), (z, at) => { z[at + 16] ^= 1; }), message: /^the zip's entry a\.zrc is damaged: its CRC does not match$/ },
    { name: 'stored CRC', data: patched(zipSync({ 'a.zrc': bytes(1, 2, 3) }, { level: 0 }), (z, at) => { z[at + 16] ^= 1; }), message: /^the zip's entry a\.zrc is damaged: its CRC does not match$/ },
    { name: 'past its size', data: patched(zipSync({ 'a.zrc': new Uint8Array(100) }), (z, at) => { z[at + 24] = 99; }), message: /^the zip's entry a\.zrc inflates past the 99 bytes the zip gives for it$/ },
    { name: 'short of its size', data: patched(zipSync({ 'a.zrc': new Uint8Array(100) }), (z, at) => { z[at + 24] = 101; }), message: /^the zip's entry a\.zrc holds 100 bytes, not the 101 the zip gives for it$/ },
    { name: 'twice', data: renamed(zipSync({ 'a.zrc': bytes(1), 'b.zrc': bytes(2), 'c.pck': bytes(3), 'd.pck': bytes(4) }), { 'b.zrc': 'a.zrc', 'd.pck': 'c.pck' }), message: /^the zip holds a\.zrc twice$/ },
  ];
  for (const c of cases) assert.throws(() => readProjectZip(c.data), { message: c.message }, c.name);
});

// A copy of `zip` with `change(bytes, offset)` applied at each entry of its central directory.
function patched(zip, change) {
  const out = zip.slice();
  for (let at = 0; at + 4 <= out.length; at++) {
    if (out[at] === 0x50 && out[at + 1] === 0x4b && out[at + 2] === 1 && out[at + 3] === 2) change(out, at);
  }
  return out;
}

// A copy of `zip` with names of the same length renamed, in the local headers and the directory.
function renamed(zip, names) {
  let text = Buffer.from(zip).toString('latin1');
  for (const [from, to] of Object.entries(names)) text = text.replaceAll(from, to);
  return Uint8Array.from(Buffer.from(text, 'latin1'));
}

test('any name is a name in a zip: __proto__, constructor and toString go and come back as files', async () => {
  const names = ['__proto__', 'constructor', 'a/__proto__', 'toString.pck', 'hasOwnProperty'];
  const { project } = await openWith([{ path: 's.zrc', data: bytes(1) }, ...names.map((path, i) => ({ path, data: bytes(i, i) }))]);
  const zip = projectZip(project, { zrk: { name: 's.zrk', data: bytes(9) } });
  const listed = [];
  for (let at = 0; at + 46 <= zip.length; at++) {
    if (zip[at] === 0x50 && zip[at + 1] === 0x4b && zip[at + 2] === 1 && zip[at + 3] === 2) {
      listed.push(Buffer.from(zip.subarray(at + 46, at + 46 + (zip[at + 28] | (zip[at + 29] << 8)))).toString());
    }
  }
  assert.deepEqual(listed, [...project.files.map((f) => f.path), 's.zrk', 'zrkmake-project.json'], 'one entry per file, no folders');
  assert.deepEqual(readProjectZip(zip), { files: project.files, scriptPath: 's.zrc', seed: '1', zrk: { name: 's.zrk', data: bytes(9) } });
  // And another tool reads it.
  assert.deepEqual(Object.keys(unzipSync(zip)).length, names.length + 3);
});

test('a link carries the script byte for byte, the images while the set is small, else names them', async () => {
  const { project } = await openWith([
    { path: 'w/a.zrc', data: awkwardScript },
    { path: 'w/p.pck', data: noise(4000, 2) },
    { path: 'w/\u591c.i_g', data: bytes(0, 1, 2) },
  ]);
  project.setSeed('31337');
  const fragment = shareFragment(project);
  assert.match(fragment, /^#p=[A-Za-z0-9_-]+$/);
  assert.deepEqual(readShareFragment(fragment), { files: project.files, scriptPath: 'w/a.zrc', seed: '31337', missing: [] });
  assert.deepEqual(readShareFragment(fragment.slice(1)).files, project.files, 'the fragment without its #');

  project.put('w/big.pck', noise(shareLimit, 3));
  const link = shareLink(project);
  assert.deepEqual(link.missing, ['w/big.pck', 'w/p.pck', 'w/\u591c.i_g']);
  assert.deepEqual(readShareFragment(link.fragment), { files: [{ path: 'w/a.zrc', data: awkwardScript }], scriptPath: 'w/a.zrc', seed: '31337', missing: link.missing });
  const { project: empty } = await openWith([{ path: 'p.pck', data: bytes(1) }]);
  assert.throws(() => shareFragment(empty), { message: 'the set has no script (.zrc) to put in a link' });

  // A script that does not deflate: a link up to linkLimit characters, none past it.
  project.put('w/a.zrc', noise(20000, 5));
  assert.ok(shareLink(project).fragment.length <= linkLimit);
  project.put('w/a.zrc', noise(30000, 5));
  assert.throws(() => shareLink(project), { name: 'RangeError', message: new RegExp(`^the link would be \\d+ characters long, more than the ${linkLimit} a link is made with: share the project zip instead$`) });
});

test('a bad link fragment is refused with what is wrong with it', () => {
  const b64 = (data) => Buffer.from(data).toString('base64url');
  const packed = (head, tail = new Uint8Array(0), layout = 1) => {
    const json = new TextEncoder().encode(JSON.stringify(head));
    const out = new Uint8Array(5 + json.length + tail.length);
    out[0] = layout;
    new DataView(out.buffer).setUint32(1, json.length, true);
    out.set(json, 5);
    out.set(tail, 5 + json.length);
    return `#p=${b64(deflateSync(out))}`;
  };
  const good = { script: 'a.zrc', seed: '1', files: [['a.zrc', 2]], missing: [] };
  assert.deepEqual(readShareFragment(packed(good, bytes(7, 8))).files, [{ path: 'a.zrc', data: bytes(7, 8) }], 'the layout as built here');
  const damaged = "the link's project data are damaged";
  const cases = [
    { hash: '', message: 'the link holds no project (#p=...)' },
    { hash: '#q=abc', message: 'the link holds no project (#p=...)' },
    { hash: '#p=', message: 'the link holds no project (#p=...)' },
    { hash: '#p=ab+c', message: "the link's project is not base64url text" },
    { hash: '#p=abcde', message: "the link's project is not base64url text" },
    { hash: `#p=${b64(noise(100, 4))}`, message: damaged },
    { hash: `#p=${b64(deflateSync(new Uint8Array(web.maxRequestBytes + 1)))}`, message: `the link's project comes to more than ${web.maxRequestBytes} bytes` },
    { hash: packed(good, bytes(7, 8), 2), message: "the link's project is of layout 2, which this page does not read" },
    { hash: packed(good, bytes(7)), message: damaged },
    { hash: packed(good, bytes(7, 8, 9)), message: damaged },
    { hash: packed({ ...good, seed: '-1' }, bytes(7, 8)), message: damaged },
    { hash: packed({ ...good, script: 'b.zrc' }, bytes(7, 8)), message: damaged },
    { hash: packed({ ...good, files: [['a.zrc', -2]] }, bytes(7, 8)), message: damaged },
    { hash: packed({ ...good, files: [['a.zrc', 1], ['../x.pck', 1]] }, bytes(7, 8)), message: 'the link holds ../x.pck: the name holds "." or ".."' },
  ];
  for (const c of cases) assert.throws(() => readShareFragment(c.hash), { message: c.message }, c.hash.slice(0, 40));
});

test('dropped folders are read whole, in order, a few files at a time; what cannot be read is named', async () => {
  let reading = 0;
  let most = 0;
  // A file entry whose bytes come after a pause, counting the reads that overlap.
  const file = (name, text, fails) => ({
    name,
    isFile: true,
    file: (ok, fail) => (fails ? fail(new DOMException('gone', 'NotFoundError')) : ok({
      arrayBuffer: async () => {
        most = Math.max(most, ++reading);
        await new Promise((done) => setTimeout(done, 1));
        reading -= 1;
        return new TextEncoder().encode(text).buffer;
      },
    })),
  });
  // A folder entry that lists its children in batches of two, as browsers list in batches.
  const folder = (name, children, fails) => ({
    name,
    isDirectory: true,
    createReader: () => {
      let at = 0;
      return {
        readEntries: (ok, fail) => {
          if (fails) return fail(new DOMException('denied', 'SecurityError'));
          ok(children.slice(at, at + 2));
          at += 2;
        },
      };
    },
  });
  const many = Array.from({ length: 1000 }, (_, i) => file(`p${i}.pck`, String(i)));
  const r = await readEntries([
    file('a.zrc', ';'),
    folder('img', [file('b.pck', 'b'), folder('deep', [file('c.i_g', 'c')]), file('gone.pck', '', true), folder('locked', [], true), ...many]),
  ]);
  assert.deepEqual(r.picked.slice(0, 3).map((f) => [f.path, new TextDecoder().decode(f.data)]), [['a.zrc', ';'], ['img/b.pck', 'b'], ['img/deep/c.i_g', 'c']]);
  assert.equal(r.picked.length, 1003);
  assert.equal(r.picked.at(-1).path, 'img/p999.pck');
  // What the browser said is told in the page's words.
  assert.deepEqual(r.unreadable.map((u) => ({ path: u.path, reason: String(u.reason) })), [
    { path: 'img/locked/', reason: 'the browser does not let the page read it' },
    { path: 'img/gone.pck', reason: 'the file is no longer there (moved or deleted since it was picked)' },
  ]);
  assert.ok(most > 1 && most <= 128, `${most} reads at once`);
  const picked = await readPicked([{ name: 'x.pck', webkitRelativePath: 'f/x.pck', arrayBuffer: async () => Uint8Array.of(7).buffer }]);
  assert.deepEqual(picked, { picked: [{ path: 'f/x.pck', data: bytes(7) }], unreadable: [] });
});

test('the images a script names and the set lacks come from zrktool deps, found from the script\'s folder', async () => {
  const { project } = await openWith(example().map((f) => ({ path: `\u591c/${f.path}`, data: f.data })));
  assert.deepEqual(await missingImages(project, web.zrktool), { missing: [] });
  project.remove('\u591c/fish2.pck');
  project.remove('\u591c/star2.i_g');
  assert.deepEqual(await missingImages(project, web.zrktool), { missing: ['\u591c/fish2.pck', '\u591c/star2.i_g'] });
  // Names with the depfile's escapes, a folder above the script's and one from the top.
  const script = web.encodeCp932('CharNo = 1\nFileName1 = a#b$c:d.pck\nFileName2 = ..\\up\\\u30bd.pck\nFileName3 = \\top.i_g\nFileName4 = ./\u591c.mag\nChar1Pattern1 = FileName1\n');
  project.replace({ files: [{ path: 'w/s.zrc', data: script }, { path: 'up/\u30bd.pck', data: bytes(1) }] });
  assert.deepEqual(await missingImages(project, web.zrktool), { missing: ['w/a#b$c:d.pck', 'top.i_g', 'w/\u591c.mag'] });
  assert.deepEqual(depfileImages(new TextEncoder().encode('t.zrk: s.zrc \\\n  a\\ b.pck \\\n  c\\\\\\ d.pck\n\na\\ b.pck:\n\nc\\\\\\ d.pck:\n')),
    [new TextEncoder().encode('a b.pck'), new TextEncoder().encode('c\\ d.pck')]);
  // A script that the compiler cannot read: what deps says instead of a list.
  project.replace({ files: [{ path: 's.zrc', data: web.encodeCp932('SetPalet = gone.mag\n') }] });
  const failed = await missingImages(project, web.zrktool);
  assert.match(failed.error, /^zrktool deps: s\.zrc: zrkmake cannot read this script; it says:/);
});

test('a new project from the template holds the script that zrktool new prints, as new.zrc', { skip: nativeMissing }, async () => {
  const { templateFiles } = await import(join(siteDir, 'new_project.js'));
  const native = runNative(zrktoolPath, ['new'], []);
  assert.equal(native.status, 0);
  assert.deepEqual(await templateFiles(web.zrktool), [{ path: 'new.zrc', data: native.stdout }]);
  const failing = async () => ({ status: 2, stdout: new Uint8Array(0), stderr: new TextEncoder().encode('zrktool: no such command\n') });
  await assert.rejects(templateFiles(failing), { message: 'zrktool new gave no template (exit status 2): zrktool: no such command' });
});
