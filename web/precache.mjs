// The precache list of the service worker: every file of the built site (but the worker
// itself and the files only node reads), written into the site's sw.js with a version that
// is a hash of the files, so that any change of the site makes a new worker.
import { createHash } from 'node:crypto';
import { readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join, sep } from 'node:path';

const marker = "const precache = { version: '', files: [] };";
const skipped = new Set(['sw.js', 'package.json']);

// The site's files as URLs relative to it, in byte order.
export function precacheFiles(siteDir) {
  return readdirSync(siteDir, { recursive: true })
    .map((p) => p.split(sep).join('/'))
    .filter((p) => !p.split('/').some((part) => part.startsWith('.')) && !skipped.has(p) && statSync(join(siteDir, p)).isFile())
    .sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
}

export function writePrecache(siteDir) {
  const worker = join(siteDir, 'sw.js');
  const source = readFileSync(worker, 'utf8');
  if (!source.includes(marker)) throw new Error(`${worker} has no line "${marker}" to write the list into`);
  const files = precacheFiles(siteDir);
  const hash = createHash('sha256');
  for (const path of files) {
    hash.update(`${path}\0`);
    hash.update(readFileSync(join(siteDir, path)));
    hash.update('\0');
  }
  const urls = ['./', ...files.map((p) => p.split('/').map(encodeURIComponent).join('/'))];
  const list = `const precache = ${JSON.stringify({ version: hash.digest('hex').slice(0, 16), files: urls })};`;
  writeFileSync(worker, source.replace(marker, list));
  return { files: urls };
}
