// The table of the built site's sizes in docs/browser.md holds what the files of this build measure:
// each file's size and the size of `gzip -9 -c FILE`, and for a folder the same over its .js
// files together, in name order. On a difference the test prints the table as it should
// read, to be pasted over the page's.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { repo, siteDir } from './support.mjs';

const heading = 'Sizes of the built site (bytes, gzip -9):';
const page = 'docs/browser.md';

// The rows of the table under the heading: the name in backticks, the rest of the first
// cell, and the two numbers as written.
function pageRows(text) {
  const lines = text.split('\n');
  const at = lines.indexOf(heading);
  assert.notEqual(at, -1, `${page} has no line "${heading}"`);
  let i = at + 1;
  while (i < lines.length && lines[i].trim() === '') ++i;
  const table = [];
  for (; i < lines.length && lines[i].startsWith('|'); ++i) table.push(lines[i]);
  assert.ok(table.length > 2, 'the table under the heading has no rows');
  assert.equal(table[0], '| file | size | gzip |');
  return table.slice(2).map((line) => {
    const cells = line.split('|').slice(1, -1).map((c) => c.trim());
    const m = /^`([^`]+)`(.*)$/.exec(cells[0]);
    assert.ok(m && cells.length === 3, `not a row of a name in backticks and two numbers: ${line}`);
    return { name: m[1], note: m[2], size: cells[1], gzip: cells[2] };
  });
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
  assert.equal(r.status, 0, `gzip failed: ${r.stderr}`);
  return r.stdout.length;
}

// What a row's name measures in the site: a file by itself, a folder (name ending in '/')
// by its .js files together.
function measure(site, name) {
  const path = join(site, name);
  if (name.endsWith('/')) {
    const data = Buffer.concat(scripts(path).map((p) => readFileSync(p)));
    assert.ok(data.length > 0, `${name} holds no .js file`);
    return { size: String(data.length), gzip: String(gzip([], data)) };
  }
  return { size: String(statSync(path).size), gzip: String(gzip([path])) };
}

test('the table of the site sizes in docs/browser.md is what the built site measures', () => {
  const rows = pageRows(readFileSync(join(repo, page), 'utf8'));
  const measured = rows.map((r) => ({ ...r, ...measure(siteDir, r.name) }));
  const table = (rs) =>
    ['| file | size | gzip |', '|---|---|---|', ...rs.map((r) => `| \`${r.name}\`${r.note} | ${r.size} | ${r.gzip} |`)]
      .join('\n');
  assert.equal(table(rows), table(measured), `${page} should read, under "${heading}":\n\n${table(measured)}\n`);
});
