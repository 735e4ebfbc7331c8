// The precache list of the service worker: the files the page uses (index.html and what it
// loads: its style sheets, the manifest and its icon, the bundle with every chunk it
// imports, the WebAssembly and the bundled example), found by following the references of
// each file from index.html, and written into the site's sw.js with each file's sum and a
// version that is a hash of them, so that any change of what the page uses makes a new
// worker. The module's own readable copies, which the page never loads, stay out.
import { createHash } from 'node:crypto';
import { existsSync, readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join, posix, sep } from 'node:path';

const marker = "const precache = { version: '', files: [] };";
// The worker itself, which the browser fetches on its own.
const worker = 'sw.js';

// The relative names that `text` (the file `path`) refers to.
function referencesOf(path, text) {
  const patterns = [];
  // What a page loads (its style sheets, scripts, manifest and pictures), not the pages it
  // links to: a link (<a href>, the guide) is followed only when the user goes there.
  if (/\.html$/.test(path)) patterns.push(/<(?!a\b)[a-z]+\b[^>]*?\b(?:href|src)\s*=\s*"([^"]*)"/g);
  // A page's inline modules import as a module does.
  if (/\.(js|html)$/.test(path)) {
    patterns.push(/\bfrom\s*["']([^"']+)["']/g, /\bimport\s*\(\s*["']([^"']+)["']\s*\)/g, /\bimport\s*["']([^"']+)["']/g,
      /\bnew URL\(\s*["']([^"']+)["']\s*,\s*import\.meta\.url\s*\)/g);
  }
  if (/\.css$/.test(path)) patterns.push(/\burl\(\s*["']?([^"')]+)["']?\s*\)/g);
  const names = patterns.flatMap((pattern) => [...text.matchAll(pattern)].map((m) => m[1]));
  if (/\.webmanifest$/.test(path)) {
    const manifest = JSON.parse(text);
    names.push(...(manifest.icons ?? []).map((icon) => icon.src));
  }
  // Names of this site only: no scheme (data:, node:, https:), no address from the top.
  return names.filter((name) => name !== '' && !/^[a-z][a-z0-9+.-]*:/i.test(name) && !name.startsWith('/') && !name.startsWith('#'));
}

// The site's files that the page uses, as paths relative to the site, in byte order.
export function precacheFiles(siteDir) {
  const found = new Set();
  const queue = ['index.html'];
  const filesUnder = (folder) => readdirSync(join(siteDir, folder), { recursive: true })
    .map((p) => posix.join(folder, p.split(sep).join('/')))
    .filter((p) => statSync(join(siteDir, p)).isFile());
  while (queue.length > 0) {
    const path = queue.shift();
    if (found.has(path) || path === worker || !existsSync(join(siteDir, path))) continue;
    if (statSync(join(siteDir, path)).isDirectory()) {
      queue.push(...filesUnder(path));
      continue;
    }
    found.add(path);
    if (!/\.(html|js|css|webmanifest)$/.test(path)) continue;
    for (const name of referencesOf(path, readFileSync(join(siteDir, path), 'utf8'))) {
      const target = posix.normalize(posix.join(posix.dirname(path), decodeURIComponent(name.replace(/[?#].*$/, ''))));
      // The site's own folder (a worker's scope) is no file the page loads.
      if (!target.startsWith('../') && target !== '.' && target !== './') queue.push(target.replace(/\/$/, ''));
    }
  }
  return [...found].filter((p) => !p.split('/').some((part) => part.startsWith('.'))).sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
}

const sum = (bytes) => createHash('sha256').update(bytes).digest('hex').slice(0, 16);

export function writePrecache(siteDir) {
  const workerPath = join(siteDir, worker);
  const source = readFileSync(workerPath, 'utf8');
  if (!source.includes(marker)) throw new Error(`${workerPath} has no line "${marker}" to write the list into`);
  const files = precacheFiles(siteDir);
  const hash = createHash('sha256');
  for (const path of files) {
    hash.update(`${path}\0`);
    hash.update(readFileSync(join(siteDir, path)));
    hash.update('\0');
  }
  // index.html is the site's folder itself, as the page is opened.
  const urlOf = (p) => (p === 'index.html' ? './' : p.split('/').map(encodeURIComponent).join('/'));
  const urls = files.map(urlOf);
  const sums = files.map((p) => sum(readFileSync(join(siteDir, p))));
  const list = `const precache = ${JSON.stringify({ version: hash.digest('hex').slice(0, 16), files: urls, sums })};`;
  writeFileSync(workerPath, source.replace(marker, list));
  return { files: urls };
}
