// The site served from 127.0.0.1 by node:http, and Debian's Chromium driven headless by
// puppeteer-core. The browser makes no name lookups of its own (its background services
// are off and every host but 127.0.0.1 resolves to nothing).
import { accessSync, constants, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { delimiter, extname, join, normalize, sep } from 'node:path';

import { gzipSync } from 'node:zlib';

import puppeteer from 'puppeteer-core';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json',
  '.svg': 'image/svg+xml',
};

// Serves `root`, and each folder of `mounts` ({ '/url/path/': folder }) under its path;
// resolves to { origin, close(), setDown(down), served }: a server that is down drops every
// connection asked of it, as if the network were gone; `served` lists every answer given,
// { url, status, bytes, gzipped (the body's size gzipped) }.
export function serve(root, mounts = {}) {
  let down = false;
  const served = [];
  const server = createServer((req, res) => {
    if (down) {
      req.socket.destroy();
      return;
    }
    let url = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const mount = Object.keys(mounts).find((m) => url.startsWith(m));
    const base = mount ? mounts[mount] : root;
    if (mount) url = `/${url.slice(mount.length)}`;
    const path = normalize(join(base, url));
    let file = path.endsWith(sep) ? join(path, 'index.html') : path;
    try {
      if (!file.startsWith(base + sep) && file !== base) throw new Error('outside');
      if (statSync(file).isDirectory()) file = join(file, 'index.html');
      const body = readFileSync(file);
      served.push({ url: req.url, status: 200, bytes: body.length, gzipped: gzipSync(body, { level: 9 }).length });
      res.writeHead(200, { 'content-type': types[extname(file)] ?? 'application/octet-stream' });
      res.end(body);
    } catch {
      served.push({ url: req.url, status: 404, bytes: 0, gzipped: 0 });
      res.writeHead(404, { 'content-type': 'text/plain' });
      res.end('not found');
    }
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      resolve({
        origin: `http://127.0.0.1:${server.address().port}`,
        served,
        close: () => new Promise((ok) => server.close(ok)),
        setDown: (value) => {
          down = value;
        },
      });
    });
  });
}

// Chromium: $CHROMIUM, else the first chromium on PATH.
export function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH ?? '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      try {
        accessSync(join(dir, name), constants.X_OK);
        return join(dir, name);
      } catch {}
    }
  }
  return undefined;
}

// `extra`: more of Chromium's switches (--lang=ja, say).
export async function launch({ extra = [] } = {}) {
  const userDataDir = mkdtempSync(join(tmpdir(), 'zrk-chromium-'));
  const args = [
    ...extra,
    '--disable-gpu',
    '--disable-quic',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1',
  ];
  // Chromium's sandbox refuses to start as root; users are not root.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: findChromium(), headless: true, args, userDataDir });
  return {
    browser,
    close: async () => {
      await browser.close();
      rmSync(userDataDir, { recursive: true, force: true });
    },
  };
}

// Does `doIt` (a click, a pick, an edit) on `page` and waits until the action it started has
// finished: the page counts each finished action on its body (data-runs) and is busy
// (data-busy) while one runs. `wait`: waitForFunction's options (its polling, its timeout).
export async function act(page, doIt, wait = {}) {
  const before = await page.$eval('body', (b) => Number(b.dataset.runs ?? 0));
  await doIt();
  await page.waitForFunction((n) => Number(document.body.dataset.runs ?? 0) > n && !document.body.dataset.busy, wait, before);
}

// A new page of `browser` that keeps what the tests look at afterwards: `requests`, every URL
// it asked for; `problems`, console errors, page errors and failed requests; `dialogs`, the
// message of each dialog, every one answered yes (a new project over files asks first).
export async function watchedPage(browser) {
  const page = await browser.newPage();
  const requests = [];
  const problems = [];
  const dialogs = [];
  page.on('request', (r) => requests.push(r.url()));
  page.on('console', (m) => {
    if (m.type() === 'error') problems.push(`console: ${m.text()}`);
  });
  page.on('pageerror', (e) => problems.push(`page: ${e.message}`));
  page.on('requestfailed', (r) => problems.push(`failed: ${r.url()}`));
  page.on('dialog', async (d) => {
    dialogs.push(d.message());
    await d.accept();
  });
  return { page, requests, problems, dialogs };
}

// Picks files (name -> bytes) in the file input `selector` of `page`, as a user would: the
// files are written to a new folder below `scratch`; `act` runs the pick (and waits for what
// it leads to).
export async function pickFiles(page, selector, files, scratch, act) {
  const dir = mkdtempSync(join(scratch, 'pick-'));
  const paths = Object.entries(files).map(([name, data]) => {
    writeFileSync(join(dir, name), data);
    return join(dir, name);
  });
  const input = await page.$(selector);
  await act(() => input.uploadFile(...paths));
}

// Waits until the page's service worker is ready and controls the page.
function untilControlled(page) {
  return page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    while (!navigator.serviceWorker.controller) await new Promise((ok) => setTimeout(ok, 20));
  });
}

// Reloads `page` with the network gone, the page's and the server's (the service worker's
// own fetches do not follow the page's emulation), waits until it is ready, runs `look` and
// brings the network back, whatever happened.
export async function reloadedOffline(page, server, look) {
  await untilControlled(page);
  await page.setOfflineMode(true);
  server.setDown(true);
  try {
    await page.reload();
    await page.waitForSelector('body[data-ready="true"]');
    return await look();
  } finally {
    server.setDown(false);
    await page.setOfflineMode(false);
  }
}
