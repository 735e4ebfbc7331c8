// The table of the built site's sizes in docs/browser.md against the files of this build:
// each file's size and the size of `gzip -9 -c FILE`, and for a folder the same over its .js
// files together, in name order. A leg of CI of its own (after the web tests, so that they
// judge behaviour and this only the document): on a difference it prints the table as it
// should read and exits 1; with --write it puts that table into the page.
// Usage: node sizes.mjs [--write] [SITE_DIR]   (default: ../build/web/site)
import { spawnSync } from 'node:child_process';
import { readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const repo = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const heading = 'Sizes of the built site (bytes, gzip -9):';
const pagePath = join(repo, 'docs', 'browser.md');

function fail(message) {
  console.error(`sizes: ${message}`);
  process.exit(1);
}

// The table under the heading: where its lines are, and its rows (the name in backticks,
// the rest of the first cell, the two numbers as written).
function pageTable(lines) {
  const at = lines.indexOf(heading);
  if (at === -1) fail(`docs/browser.md has no line "${heading}"`);
  let first = at + 1;
  while (first < lines.length && lines[first].trim() === '') ++first;
  let end = first;
  while (end < lines.length && lines[end].startsWith('|')) ++end;
  const table = lines.slice(first, end);
  if (table.length <= 2 || table[0] !== '| file | size | gzip |') fail('the table under the heading is not "| file | size | gzip |" with rows');
  const rows = table.slice(2).map((line) => {
    const cells = line.split('|').slice(1, -1).map((c) => c.trim());
    const m = /^`([^`]+)`(.*)$/.exec(cells[0]);
    if (!m || cells.length !== 3) fail(`not a row of a name in backticks and two numbers: ${line}`);
    return { name: m[1], note: m[2], size: cells[1], gzip: cells[2] };
  });
  return { first, end, rows };
}

// The .js files below a folder, in name order (byte order of their paths).
function scripts(dir) {
  return readdirSync(dir, { recursive: true })
    .filter((p) => p.endsWith('.js') && statSync(join(dir, p)).isFile())
    .sort((a, b) => (a < b ? -1 : a > b ? 1 : 0))
    .map((p) => join(dir, p));
}

function gzip(args, input) {
  const r = spawnSync('gzip', ['-9', '-c', ...args], { input, maxBuffer: 1 << 30 });
  if (r.status !== 0) fail(`gzip failed: ${r.stderr}`);
  return r.stdout.length;
}

// What a row's name measures in the site: a file by itself, a folder (name ending in '/')
// by its .js files together.
function measure(site, name) {
  const path = join(site, name);
  if (name.endsWith('/')) {
    const data = Buffer.concat(scripts(path).map((p) => readFileSync(p)));
    if (data.length === 0) fail(`${name} holds no .js file`);
    return { size: String(data.length), gzip: String(gzip([], data)) };
  }
  return { size: String(statSync(path).size), gzip: String(gzip([path])) };
}

const args = process.argv.slice(2);
const write = args[0] === '--write';
const site = resolve(args[write ? 1 : 0] ?? join(repo, 'build', 'web', 'site'));
const lines = readFileSync(pagePath, 'utf8').split('\n');
const { first, end, rows } = pageTable(lines);
const measured = rows.map((r) => ({ ...r, ...measure(site, r.name) }));
const table = (rs) => ['| file | size | gzip |', '|---|---|---|', ...rs.map((r) => `| \`${r.name}\`${r.note} | ${r.size} | ${r.gzip} |`)];
const want = table(measured);
if (table(rows).join('\n') === want.join('\n')) {
  console.log('sizes: docs/browser.md holds the sizes of this build');
} else if (write) {
  lines.splice(first, end - first, ...want);
  writeFileSync(pagePath, lines.join('\n'));
  console.log('sizes: wrote the sizes of this build into docs/browser.md');
} else {
  fail(`docs/browser.md should read, under "${heading}" (node web/sizes.mjs --write puts it there):\n\n${want.join('\n')}\n`);
}
