// The WebAssembly compiler against the native zrkmake over the whole-compile fuzz corpus:
// the same status, the same bytes on each stream and the same resource file, or none.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { nativeMissing, repo, runNative, web, zrkmakePath } from './support.mjs';

// A corpus input holds the script and four images, cut at this separator, in this order.
const separator = Buffer.from('\n%%zrk%%\n');
const partNames = ['s.zrc', 'i.i_g', 'p.pck', 'm.mag', 'n.mag'];

function splitParts(input) {
  const parts = [];
  let rest = input;
  while (parts.length + 1 < partNames.length) {
    const at = rest.indexOf(separator);
    if (at < 0) break;
    parts.push(rest.subarray(0, at));
    rest = rest.subarray(at + separator.length);
  }
  parts.push(rest);
  return parts.map((data, i) => ({ name: partNames[i], data: new Uint8Array(data) }));
}

const corpus = join(repo, 'fuzz', 'corpus', 'pipeline');

test('wasm and native zrkmake agree over the whole-compile corpus', { skip: nativeMissing }, async (t) => {
  const inputs = readdirSync(corpus).sort();
  assert.ok(inputs.length > 0, `${corpus} is empty`);
  let compiled = 0;
  for (const input of inputs) {
    // An older resource file beside the script: a failed run must leave it as it was.
    const files = [...splitParts(readFileSync(join(corpus, input))), { name: 's.zrk', data: Uint8Array.from([0x6f, 0x6c, 0x64, 0x1a]) }];
    for (const epoch of ['722', '0']) {
      await t.test(`${input} at seed ${epoch}`, async () => {
        const native = runNative(zrkmakePath, ['s.zrc'], files, { SOURCE_DATE_EPOCH: epoch });
        const r = await web.compile({ files, args: ['s.zrc'], env: { SOURCE_DATE_EPOCH: epoch } });
        assert.equal(r.status, native.status);
        assert.deepEqual(r.stdout, native.stdout);
        assert.deepEqual(r.stderr, native.stderr);
        if (r.status === 0) {
          compiled++;
          assert.deepEqual(r.files.map((f) => Buffer.from(f.name).toString()), ['s.zrk']);
          assert.deepEqual(r.files[0].data, native.files['s.zrk']);
        } else {
          assert.deepEqual(r.files, []);
          assert.deepEqual(native.files['s.zrk'], files.at(-1).data);
        }
      });
    }
  }
  assert.ok(compiled > 0, 'some inputs of the corpus compile');
});
