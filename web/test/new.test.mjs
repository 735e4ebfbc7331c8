// zrktool new in WebAssembly against the native zrktool: the template's bytes on standard
// output and in a file, and the refusal to replace a file.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { nativeMissing, runNative, text, web, zrktoolPath } from './support.mjs';

const skip = nativeMissing;

test('new prints the native template, on standard output and into a file', { skip }, async () => {
  for (const args of [['new'], ['new', '--chars', '4'], ['new', '-o', 'start.zrc', '--chars', '2']]) {
    const native = runNative(zrktoolPath, args, []);
    assert.equal(native.status, 0, text(native.stderr));
    const r = await web.zrktool({ args });
    assert.equal(r.status, 0, text(r.stderr));
    assert.deepEqual(new Uint8Array(r.stdout), native.stdout, args.join(' '));
    const written = r.files.find((f) => text(f.name) === 'start.zrc');
    if (args.includes('-o')) {
      assert.ok(written, 'the module returns the file');
      assert.deepEqual(new Uint8Array(written.data), native.files['start.zrc']);
    }
  }
  const old = [{ name: 'old.zrc', data: new TextEncoder().encode('CharNo=1\n') }];
  const native = runNative(zrktoolPath, ['new', '-o', 'old.zrc'], old);
  const r = await web.zrktool({ files: old, args: ['new', '-o', 'old.zrc'] });
  assert.equal(r.status, 1);
  assert.equal(r.status, native.status);
  assert.equal(text(r.stderr), text(native.stderr));
  assert.equal(text(r.stderr), 'zrktool new: old.zrc: exists and is kept (give --force to replace it)\n');
});
