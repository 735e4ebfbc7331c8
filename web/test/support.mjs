// What the tests share: where the site and the native build are, the bundled example, and
// running the native programs in a folder of their own.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const repo = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');
// The site that the web preset built, and the native build that the same tests compare with.
export const siteDir = resolve(process.env.ZRK_SITE_DIR ?? join(repo, 'build', 'web', 'site'));
export const nativeDir = resolve(process.env.ZRK_NATIVE_DIR ?? join(repo, 'build', 'release'));

if (!existsSync(join(siteDir, 'zrkmake.js'))) {
  throw new Error(`${siteDir} has no site: build it with \`emcmake cmake --preset web && cmake --build --preset web\``);
}

export const web = await import(join(siteDir, 'zrkmake.js'));

// The native programs, or a reason to skip the tests that compare with them.
export const zrkmakePath = join(nativeDir, 'zrkmake');
export const zrktoolPath = join(nativeDir, 'tools', 'zrktool');
export const nativeMissing = requireOrSkip(existsSync(zrkmakePath) && existsSync(zrktoolPath)
  ? false
  : `no native build in ${nativeDir} (cmake --preset release && cmake --build --preset release)`);

// A reason to skip tests, or false. With ZRK_WEB_REQUIRE_ALL=1 (as in CI) a missing piece
// is an error instead, so that nothing is skipped unseen.
export function requireOrSkip(reason) {
  if (reason && process.env.ZRK_WEB_REQUIRE_ALL === '1') throw new Error(reason);
  return reason;
}

// The bundled example: the script and its images, as { name, data }.
export function exampleFiles() {
  const dir = join(repo, 'examples');
  return readdirSync(dir)
    .filter((name) => /\.(zrc|i_g|pck|mag)$/i.test(name))
    .map((name) => ({ name, data: new Uint8Array(readFileSync(join(dir, name))) }));
}

export const demoZrk = new Uint8Array(readFileSync(join(repo, 'tests', 'e2e', 'data', 'demo.zrk')));

// Runs a native program in a new folder holding `files` ({ name, data }, names as bytes or
// strings); returns its status, both streams and the folder's files afterwards (by their
// paths inside it).
export function runNative(program, args, files, env = {}) {
  const dir = mkdtempSync(join(tmpdir(), 'zrk-web-'));
  try {
    for (const f of files) {
      const path = join(dir, Buffer.from(f.name).toString('latin1'));
      mkdirSync(dirname(path), { recursive: true });
      writeFileSync(Buffer.from(path, 'latin1'), f.data);
    }
    const childEnv = { PATH: process.env.PATH, ...env };
    const r = spawnSync(program, args, { cwd: dir, env: childEnv });
    const out = {};
    for (const entry of readdirSync(dir, { recursive: true, withFileTypes: true })) {
      if (!entry.isFile()) continue;
      const path = join(entry.parentPath ?? entry.path, entry.name);
      out[relative(dir, path)] = new Uint8Array(readFileSync(path));
    }
    return { status: r.status, stdout: new Uint8Array(r.stdout), stderr: new Uint8Array(r.stderr), files: out };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

export const text = (bytes) => new TextDecoder().decode(bytes);
export const bytesOf = (s) => new TextEncoder().encode(s);

// The converted side of a convert preview (`preview` { width, height, rgba }) of pictures of
// `sizes` ([[width, height], ...]): each picture's pixels as [r, g, b] triples, read at the
// preview's scale. The preview has a 4-pixel margin, the sources on the left and the
// conversions on the right, one picture per row.
export function convertedSide(preview, sizes) {
  const widest = Math.max(...sizes.map(([w]) => w));
  const highest = Math.max(...sizes.map(([, h]) => h));
  const scale = Math.min(4, Math.max(1, Math.floor(128 / Math.max(widest, highest))));
  let top = 4;
  return sizes.map(([w, h]) => {
    const pixels = [];
    for (let y = 0; y < h; y++) {
      for (let x = 0; x < w; x++) {
        const at = 4 * ((top + y * scale) * preview.width + 8 + widest * scale + x * scale);
        pixels.push([preview.rgba[at], preview.rgba[at + 1], preview.rgba[at + 2]]);
      }
    }
    top += h * scale + 4;
    return pixels;
  });
}

// The colours that colour numbers `indexes` show in `words` (0x0GRB, 17 x v per channel).
export function wordColours(indexes, words) {
  return Array.from(indexes, (i) => [((words[i] >> 4) & 15) * 17, ((words[i] >> 8) & 15) * 17, (words[i] & 15) * 17]);
}
