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

test('with neither now nor SOURCE_DATE_EPOCH the seed is the current time in whole seconds', async (t) => {
  const realNow = Date.now;
  t.after(() => { Date.now = realNow; });
  const files = exampleFiles();
  const one = (await compile({ files, args: ['demo.zrc'], env: { SOURCE_DATE_EPOCH: '1' } })).files[0].data;
  // Only the low 16 bits of the seconds count; the milliseconds do not.
  for (const [ms, expected] of [[65536 * 1000, demoZrk], [65536 * 1000 + 999, demoZrk], [(65536 * 3 + 1) * 1000 + 500, one]]) {
    Date.now = () => ms;
    const r = await compile({ files, args: ['demo.zrc'] });
    assert.equal(r.status, 0);
    assert.deepEqual(r.files[0].data, expected, `Date.now() ${ms}`);
  }
});

test('the output is written beside files whose names begin with its own', async (t) => {
  for (const neighbour of ['demo.zrk0', 'demo.zrk.old', 'demo.zrk-1', 'demo.zrkz']) {
    await t.test(neighbour, async () => {
      const kept = Uint8Array.from([1, 2, 3]);
      const r = await compile({ files: [...exampleFiles(), { name: neighbour, data: kept }], args: ['demo.zrc'], env: { SOURCE_DATE_EPOCH: '0' } });
      assert.equal(decodeCp932(r.console), `${banner}Compleate\n`);
      assert.deepEqual(r.files.map((f) => [text(f.name), f.data]), [['demo.zrk', demoZrk]]);
    });
  }
});

test('names that are no file, given twice, or both a file and a folder are refused', async (t) => {
  const data = new Uint8Array(4);
  const cases = [
    { names: [''], refused: '"" (files[0]) is the top folder, not a file' },
    { names: ['.'], refused: '"." (files[0]) is the top folder, not a file' },
    { names: ['/'], refused: '"/" (files[0]) is the top folder, not a file' },
    { names: ['..'], refused: '".." (files[0]) is the top folder, not a file' },
    { names: ['a.pck', 'a/..'], refused: '"a/.." (files[1]) is the top folder, not a file' },
    { names: ['x', 'x/y.zrc'], refused: '"x/y.zrc" (files[1]) and another file\'s name make one name both a file and a folder' },
    { names: ['x/y/z.zrc', 'x\\y'], refused: '"x\\y" (files[1]) and another file\'s name make one name both a file and a folder' },
    { names: ['a.pck', './a.pck'], refused: '"./a.pck" (files[1]) is given twice' },
    { names: ['w/a.pck', 'w\\b\\..\\a.pck'], refused: '"w\\b\\..\\a.pck" (files[1]) is given twice' },
    // Byte names are shown decoded; 0x95 0x5C (表) holds no separator.
    { names: [Uint8Array.from([0x95, 0x5c]), '表'], refused: '"表" (files[1]) is given twice' },
  ];
  for (const c of cases) {
    await t.test(c.names.map(String).join(' '), async () => {
      const files = c.names.map((name) => ({ name, data }));
      await assert.rejects(compile({ files, args: ['x.zrc'] }), { name: 'RangeError', message: `the name ${c.refused}` });
    });
  }
  // The zrktool calls take the same names.
  await assert.rejects(web.inspect(demoZrk, { name: 'a/..' }), { name: 'RangeError', message: 'the name "a/.." (files[0]) is the top folder, not a file' });
  await assert.rejects(web.zrktool({ files: [{ name: 'd', data: demoZrk }, { name: 'd/e.zrk', data: demoZrk }], args: ['info', 'd'] }), RangeError);
  // Names that only look alike are two files.
  const r = await compile({ files: [...exampleFiles(), { name: 'x/y', data }, { name: 'x.y', data }, { name: 'xy', data }], args: ['demo.zrc'], env: { SOURCE_DATE_EPOCH: '0' } });
  assert.equal(r.status, 0);
});

test('a name given to a zrktool call is never read as an option', async (t) => {
  const fish = exampleFiles().find((f) => f.name === 'fish1.pck').data;
  for (const name of ['--help', '-h', '--', '-o']) {
    await t.test(name, async () => {
      const shown = await web.show(fish, name);
      assert.equal(shown.status, 1);
      assert.equal(shown.error, `zrktool show: ${name}: not an IG, PCK or MAG image: the name must end in .i_g, .pck or .mag\n`);
      assert.equal(shown.image, undefined);
    });
  }
  const report = await web.inspect(demoZrk, { name: '--json.zrk' });
  assert.equal(report.status, 0, report.error);
  assert.match(report.text, /^file {8}--json\.zrk \(3388 bytes\)\n/);
  const image = await web.show(fish, '-x.pck');
  assert.equal(image.status, 0, image.error);
  assert.deepEqual(image.image, (await web.show(fish, 'fish1.pck')).image);
  const sheet = await web.render(demoZrk, { name: '--screen.zrk' });
  assert.equal(sheet.status, 0, sheet.error);
  assert.deepEqual(sheet.image, (await web.render(demoZrk)).image, 'the sheet, not the screen');
});

test('a zrktool call gives both streams in the order written', async () => {
  // Indexes 1 and 9 take other colour numbers (an IG block keeps 0..7): the lines that say so
  // on the error stream, then the palette line on standard output.
  const { encode } = await import('../node_modules/fast-png/lib/index.js');
  const palette = Array.from({ length: 16 }, (_, i) => [i * 16, 0, 0]);
  const png = encode({ width: 2, height: 1, depth: 8, channels: 1, data: Uint8Array.from([1, 9]), palette });
  const r = await web.zrktool({ files: [{ name: 'p.png', data: png }], args: ['convert', 'p.png', 'o.i_g'] });
  assert.equal(r.status, 0);
  const warning = 'zrktool convert: p.png: palette index 1 (0x010) becomes colour 0 (0x010)\n' +
    'zrktool convert: p.png: palette index 9 (0x080) becomes colour 1 (0x080)\n';
  const line = 'SetPalet=0x010,0x080,0x0F0,0x0FF,0xF00,0xF0F,0xFF0,0xFFF,0x000,0x00C,0x0C0,0x0CC,0xC00,0xC0C,0xC0C,0xCCC\n';
  assert.equal(text(r.stderr), warning);
  assert.equal(text(r.stdout), line);
  assert.equal(text(r.console), warning + line);
});

test('encodeCp932 composes decomposed names and keeps the code page\'s own characters', async (t) => {
  const cases = [
    ['か\u3099', [0x82, 0xaa]],
    ['ハ\u309a.pck', [0x83, 0x70, 0x2e, 0x70, 0x63, 0x6b]],
    ['ｶ\u3099', null],                       // no composed form: refused
    ['\u212b', [0x81, 0xf0]],                // ANGSTROM SIGN is CP932's own, not its NFC Å
    ['\uf929', [0xfa, 0xe0]],                // a compatibility ideograph stays itself
    ['\u2212', [0x81, 0x7c]],                // MINUS SIGN as the full-width hyphen-minus
    ['\uff0d', [0x81, 0x7c]],
    ['\u00a5', [0x5c]],
    ['\u203e', [0x7e]],
    ['\uff5e', [0x81, 0x60]],
    // The JIS forms, as macOS types them, take the codes of the twins the code page decodes.
    ['\u301c', [0x81, 0x60]],
    ['\u2016', [0x81, 0x61]],
    ['\u2014', [0x81, 0x5c]],
    ['\u00a2', [0x81, 0x91]],
    ['\u00a3', [0x81, 0x92]],
    ['\u00ac', [0x81, 0xca]],
  ];
  for (const [given, bytes] of cases) {
    await t.test(`U+${[...given].map((c) => c.codePointAt(0).toString(16)).join(' U+')}`, () => {
      if (bytes === null) assert.throws(() => encodeCp932(given), { name: 'RangeError', message: '"\u3099" (U+3099) has no CP932 code' });
      else assert.deepEqual(encodeCp932(given), Uint8Array.from(bytes));
    });
  }
  // A file picked on macOS (its name decomposed) is found under the script's composed name.
  const fish = exampleFiles().find((f) => f.name === 'fish1.pck').data;
  const script = Uint8Array.from([...Buffer.from('CharNo=1\nFileName1='), 0x82, 0xaa, ...Buffer.from('.pck\nChar1Pattern1=FileName1\nTime=300\n')]);
  const r = await compile({ files: [{ name: 'ト\u3099.zrc', data: script }, { name: 'か\u3099.pck', data: fish }], args: ['ト\u3099.zrc'], env: { SOURCE_DATE_EPOCH: '0' } });
  assert.equal(r.status, 0, decodeCp932(r.console));
  assert.deepEqual(r.files.map((f) => decodeCp932(f.name)), ['ド.zrk']);
});

test('an edited text keeps the bytes of the lines it did not change; only the changed lines are encoded', async (t) => {
  const { encodeKeeping, unencodableIn } = web;
  const b = (...parts) => Uint8Array.from(parts.flatMap((p) => (typeof p === 'string' ? [...Buffer.from(p, 'latin1')] : p)));
  // NEC row 13 (≒ 87 90, which also is 81 E0), an NEC-selected IBM code (纊 ED 40, also
  // FA 5C), a byte that is no character (80), CR LF and CR line ends.
  const file = b([0x87, 0x90], '\r\n', [0xed, 0x40], '\r\n', 'a=1\r\n', [0x80], '\rz');
  const text = decodeCp932(file).replace(/\r\n?/g, '\n');
  const cases = [
    { name: 'unchanged', text, want: file },
    { name: 'a line changed', text: text.replace('a=1', 'a=2'), want: b([0x87, 0x90], '\r\n', [0xed, 0x40], '\r\n', 'a=2\r\n', [0x80], '\rz') },
    { name: 'a line added', text: text.replace('a=1\n', 'a=1\nnew\n'), want: b([0x87, 0x90], '\r\n', [0xed, 0x40], '\r\n', 'a=1\r\nnew\r\n', [0x80], '\rz') },
    { name: 'the first line edited', text: text.replace('\u2252', '\u2252!'), want: b([0x81, 0xe0], '!\r\n', [0xed, 0x40], '\r\n', 'a=1\r\n', [0x80], '\rz') },
    { name: 'the last line removed', text: text.replace(/\nz$/, ''), want: b([0x87, 0x90], '\r\n', [0xed, 0x40], '\r\n', 'a=1\r\n', [0x80]) },
    { name: 'a line ended after the last', text: `${text}\n`, want: b([0x87, 0x90], '\r\n', [0xed, 0x40], '\r\n', 'a=1\r\n', [0x80], '\rz\r\n') },
    { name: 'no file before', text: 'x\ny', previous: new Uint8Array(0), want: b('x\ny') },
    { name: 'a file of one line', text: 'x\ny', previous: b('x'), want: b('x\ny') },
  ];
  for (const c of cases) {
    await t.test(c.name, () => assert.deepEqual(encodeKeeping(c.text, c.previous ?? file), c.want));
  }
  assert.throws(() => encodeKeeping(text.replace('a=1', 'a=\u{1f600}'), file), { name: 'RangeError' });

  // The characters without a code, found in one pass over a long text and counted past a limit.
  const long = `ok\u{1f600}${'\u{1f431}'.repeat(5)}ｶ\u3099か\u3099`;
  assert.deepEqual(unencodableIn(long, { limit: 2 }), { found: [{ from: 2, to: 4, char: '\u{1f600}' }, { from: 4, to: 6, char: '\u{1f431}' }], more: 5 });
  assert.deepEqual(unencodableIn('plain \u8868 \u301c'), { found: [], more: 0 });
});

test('a call larger than maxRequestBytes is refused before copying, and later calls are unaffected', async () => {
  const { maxRequestBytes } = web;
  assert.equal(maxRequestBytes, 64 * 1024 * 1024);
  const huge = new Uint8Array(maxRequestBytes);
  // The request adds 59 bytes: the numbers, 'demo.zrc' and 'big.pck', each with its length.
  await assert.rejects(compile({ files: [{ name: 'big.pck', data: huge }], args: ['demo.zrc'] }),
    { name: 'RangeError', message: `zrkmake: the call comes to ${maxRequestBytes + 59} bytes, more than the ${maxRequestBytes} bytes that one call can take` });
  await assert.rejects(web.inspect(huge, { name: 'big.zrk' }), RangeError);
  // A call just under the limit runs (the tool refuses the file by its own limit).
  const large = await web.inspect(huge.subarray(0, maxRequestBytes - 100), { name: 'big.zrk' });
  assert.equal(large.status, 1);
  assert.match(large.error, /^zrktool info: big\.zrk: /);
  for (let i = 0; i < 2; i++) {
    const r = await compile({ files: exampleFiles(), args: ['demo.zrc'], env: { SOURCE_DATE_EPOCH: '0' } });
    assert.equal(r.status, 0);
    assert.deepEqual(r.files[0].data, demoZrk);
    assert.equal((await web.inspect(demoZrk)).status, 0);
  }
});

test('the PNGs the tool writes here are whole PNGs: each chunk\'s CRC and the zlib data hold', async (t) => {
  const { decode } = await import('../node_modules/fast-png/lib/index.js');
  const { inflateSync } = await import('node:zlib');
  for (const [what, args] of [['the screen', ['--screen']], ['the sheet at scale 3', ['--scale', '3']]]) {
    await t.test(what, async () => {
      const r = await web.zrktool({ files: [{ name: 'a.zrk', data: demoZrk }], args: ['render', ...args, '-o', 'o.png', '--', 'a.zrk'] });
      assert.equal(r.status, 0);
      const png = r.files[0].data;
      const decoded = decode(png, { checkCrc: true });
      // The image data inflate (zlib checks its Adler-32) to one filter byte and a row of
      // indexes per line.
      const view = new DataView(png.buffer, png.byteOffset);
      const parts = [];
      for (let at = 8; at < png.length; at += 12 + view.getUint32(at)) {
        if (String.fromCharCode(...png.subarray(at + 4, at + 8)) === 'IDAT') parts.push(png.subarray(at + 8, at + 8 + view.getUint32(at)));
      }
      assert.equal(inflateSync(Buffer.concat(parts)).length, decoded.height * (decoded.width + 1));
      const image = (await web.render(demoZrk, args.includes('--screen') ? { screen: true } : { scale: 3 })).image;
      assert.deepEqual([decoded.width, decoded.height], [image.width, image.height]);
      assert.deepEqual(Uint8Array.from(decoded.data, (index) => decoded.palette[index][0]), Uint8Array.from(image.rgba.filter((_, i) => i % 4 === 0)));
    });
  }
});
