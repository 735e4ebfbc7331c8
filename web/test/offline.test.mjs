// The first visit and what follows it, in headless Chromium with a profile of its own: every
// request the server answers is counted (its body gzipped), until the offline cache is
// filled; then the page offline, and a new build of the site taking over a page that the
// old one started.
import assert from 'node:assert/strict';
import { cpSync, copyFileSync, mkdtempSync, readFileSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';

import { findChromium, launch, reloadedOffline, serve, watchedPage } from './browser.mjs';
import { requireOrSkip, siteDir } from './support.mjs';

const noBrowser = requireOrSkip(findChromium() ? false : 'no chromium on PATH (apt-get install chromium) and CHROMIUM not set');
const here = dirname(fileURLToPath(import.meta.url));
const { precacheFiles, writePrecache } = await import(join(here, '..', 'precache.mjs'));
const { catalogues: { ja } } = await import(join(siteDir, 'catalogue.js'));

// The most the first visit may transfer, gzipped, until the offline cache is filled (zrktool
// disk in the WebAssembly and its card brought it from 300 kB to 350 kB, the Japanese texts
// of zrktool and of the page, about 22 kB, to 375 kB; those texts, since files of their own
// that a page in English loads only when Japanese is chosen, are still cached on the first
// visit, so that the switch works offline: it is about 373 kB).
const firstVisitLimit = 375 * 1000;

const scratch = mkdtempSync(join(tmpdir(), 'zrk-offline-'));
// A copy of the site, which the update test changes as a new build would.
const site = join(scratch, 'site');
cpSync(siteDir, site, { recursive: true });
let server;
let chrome;
let page;
let problems = [];

before(async () => {
  if (noBrowser) return;
  server = await serve(scratch, { '/deep/site/': site });
  chrome = await launch();
  ({ page, problems } = await watchedPage(chrome.browser));
});

after(async () => {
  await chrome?.close();
  await server?.close();
  rmSync(scratch, { recursive: true, force: true });
});

const version = (dir) => /const precache = \{"version":"([0-9a-f]{16})"/.exec(readFileSync(join(dir, 'sw.js'), 'utf8'))[1];

// Until the page is ready, its worker controls it and the worker's cache holds every file
// of its list.
async function untilCached() {
  await page.waitForSelector('body[data-ready="true"]');
  await page.evaluate(async (name) => {
    await navigator.serviceWorker.ready;
    while (!navigator.serviceWorker.controller) await new Promise((ok) => setTimeout(ok, 20));
    while (!(await caches.has(name))) await new Promise((ok) => setTimeout(ok, 20));
  }, `zrkmake ${server.origin}/deep/site/ ${version(site)}`);
}

test('the first visit fetches each file once, only what the page uses, within the limit', { skip: noBrowser }, async (t) => {
  await page.goto(`${server.origin}/deep/site/`);
  await untilCached();
  const asked = server.served.map((s) => decodeURIComponent(s.url.replace(/^\/deep\/site\//, '')));
  const twice = asked.filter((url, i) => asked.indexOf(url) !== i);
  assert.deepEqual(twice, [], 'no file fetched twice');
  assert.deepEqual(server.served.filter((s) => s.status !== 200), []);
  const listed = precacheFiles(site).map((p) => (p === 'index.html' ? '' : p));
  assert.deepEqual(asked.filter((url) => url !== 'sw.js').sort(), listed.sort(), 'the page and its worker ask for the list and nothing else');
  for (const unused of ['zrkmake.js', 'project.js', 'files_panel.js', 'index.html', 'vendor/fflate/browser.js']) assert.ok(!asked.includes(unused), unused);
  const total = server.served.reduce((n, s) => n + s.gzipped, 0);
  const wasm = server.served.find((s) => s.url.endsWith('/zrkcore.wasm')).gzipped;
  t.diagnostic(`first visit: ${server.served.length} requests, ${total} bytes gzipped (the WebAssembly ${wasm})`);
  assert.ok(total <= firstVisitLimit, `the first visit transferred ${total} bytes gzipped, more than ${firstVisitLimit}`);
  // What the worker keeps is the bytes of the build, whether it came from the HTTP cache or not.
  const kept = await page.evaluate(async (files) => {
    const cache = await caches.open((await caches.keys()).find((k) => k.startsWith('zrkmake ')));
    return Promise.all(files.map(async (url) => (await (await cache.match(url)).arrayBuffer()).byteLength));
  }, listed.map((p) => p || './'));
  assert.deepEqual(kept, listed.map((p) => readFileSync(join(site, p || 'index.html')).length));
});

test('offline, the page loads and compiles, and loads its later chunks', { skip: noBrowser }, async () => {
  await reloadedOffline(page, server, async () => {
    await page.waitForFunction(() => document.getElementById('status').textContent !== '');
    assert.equal(await page.$eval('#status', (e) => e.textContent), 'compiled (exit status 0)');
    assert.equal(await page.$eval('#download', (a) => a.download), 'demo.zrk');
    // The Convert card and the zip, which load when first used.
    await page.focus('#pick-png');
    await page.waitForFunction(() => performance.getEntriesByType('resource').some((r) => r.name.includes('chunk-convert_card') && r.responseEnd > 0));
    await page.click('#project-zip');
    await page.waitForSelector('#project-download:not([hidden])');
    // Japanese, whose texts (the page's and zrktool's) load when it is chosen.
    await page.select('#language', 'ja');
    const status = ja['compiled (exit status {status})'].replace('{status}', '0');
    await page.waitForFunction((want) => document.documentElement.lang === 'ja' && !document.body.dataset.busy
      && document.getElementById('status').textContent === want, {}, status);
    assert.ok(await page.evaluate(() => performance.getEntriesByType('resource').some((r) => r.name.endsWith('/zrktool.ja.bin') && r.responseEnd > 0)));
    await page.select('#language', 'en');
    await page.waitForFunction(() => document.getElementById('status').textContent === 'compiled (exit status 0)');
  });
});

test('a new build takes over a page the old one started: the page reloads into it, and the old chunks stay reachable', { skip: noBrowser }, async () => {
  const oldVersion = version(site);
  const oldChunk = precacheFiles(site).find((p) => p.startsWith('chunk-convert_card-'));
  // The new build: another index.html and the Convert card's chunk under another name.
  const newChunk = oldChunk.replace(/-([A-Z0-9]+)\.js$/, '-NEWBUILD.js');
  renameSync(join(site, oldChunk), join(site, newChunk));
  writeFileSync(join(site, 'page.js'), readFileSync(join(site, 'page.js'), 'utf8').replaceAll(oldChunk, newChunk));
  writeFileSync(join(site, 'index.html'), readFileSync(join(site, 'index.html'), 'utf8').replace('<main>', '<main data-build="new">'));
  copyFileSync(join(here, '..', 'site', 'sw.js'), join(site, 'sw.js'));
  writePrecache(site);
  assert.notEqual(version(site), oldVersion);

  await page.evaluate(() => {
    window.startedByTheOldBuild = true;
  });
  const reloaded = page.waitForNavigation();
  await page.evaluate(async () => (await navigator.serviceWorker.getRegistration()).update());
  await reloaded;
  await untilCached();
  assert.equal(await page.evaluate(() => window.startedByTheOldBuild), undefined, 'the page reloaded');
  assert.equal(await page.$eval('main', (m) => m.dataset.build), 'new');
  const r = await page.evaluate(async (chunk) => {
    const response = await fetch(`./${chunk}`);
    return { status: response.status, caches: (await caches.keys()).filter((k) => k.startsWith('zrkmake ')).length };
  }, oldChunk);
  assert.deepEqual(r, { status: 200, caches: 2 }, 'the old build\'s chunk comes from its cache, which stays beside the new one');
});

test('nothing logged an error', { skip: noBrowser }, () => {
  assert.deepEqual(problems, []);
});
