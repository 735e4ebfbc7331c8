// How the page's working set scales with the number of files: each figure the time of one
// run, with 20,000 files of a few bytes each (and 5 MB of text without a Shift-JIS code):
//   - node, over the site's modules: files added to a set, a zip of them read and taken as
//     the set, a link of them read and taken as the set, the scan of the 5 MB text and the
//     encoding of it after a one-character edit;
//   - headless Chromium, the files panel alone (web/test/harness): the 20,000 files dropped
//     on it until they are read, held and the list is drawn, and the site's page: the 5 MB pasted into the editor
//     until it says what is wrong, then one key more.
// Usage: node bench_files.mjs [SITE_DIR]   (default: ../build/web/site)
import { join, resolve } from 'node:path';
import { performance } from 'node:perf_hooks';

import { launch, serve } from './test/browser.mjs';

const site = resolve(process.argv[2] ?? join(import.meta.dirname, '..', 'build', 'web', 'site'));
const count = 20000;
const pasteBytes = 5 * 1024 * 1024;

const { Project } = await import(join(site, 'project.js'));
const { projectZip, readProjectZip } = await import(join(site, 'project_zip.js'));
const { readShareFragment } = await import(join(site, 'share_link.js'));
const { deflateSync } = await import(join(site, 'vendor', 'fflate', 'browser.js'));
const { encodeKeeping, unencodableIn } = await import(join(site, 'zrkmake.js'));

const files = [{ path: 'a.zrc', data: Uint8Array.of(0x3b) }];
for (let i = 0; i < count; i++) files.push({ path: `img${i % 50}/p${i}.pck`, data: Uint8Array.of(i & 255, i >> 8) });

const figures = [];
const time = (what, fn) => {
  const start = performance.now();
  const result = fn();
  figures.push([what, performance.now() - start]);
  return result;
};

const project = await Project.open({ db: null });
time(`add ${count} files`, () => project.add(files));
const zip = projectZip(project);
time(`read a zip of ${count} entries and take it`, () => project.replace(readProjectZip(zip)));
// A link's packed set, as share_link.js lays it out.
const head = new TextEncoder().encode(JSON.stringify({ script: 'a.zrc', seed: '1', files: files.map((f) => [f.path, f.data.length]), missing: [] }));
const packed = new Uint8Array(5 + head.length + files.reduce((n, f) => n + f.data.length, 0));
packed[0] = 1;
new DataView(packed.buffer).setUint32(1, head.length, true);
packed.set(head, 5);
files.reduce((at, f) => (packed.set(f.data, at), at + f.data.length), 5 + head.length);
const fragment = `#p=${Buffer.from(deflateSync(packed)).toString('base64url')}`;
time(`read a link of ${count} files and take it`, () => project.replace(readShareFragment(fragment)));
const paste = '\u{1f600}'.repeat(pasteBytes / 4);
time('scan 5 MB without a code (the first 200 marked)', () => unencodableIn(paste, { limit: 200 }));
time('encode 5 MB without a code after an edit', () => {
  try {
    encodeKeeping(`${paste}x`, Uint8Array.of(0x78));
  } catch {}
});

const server = await serve(site, { '/test/': join(import.meta.dirname, 'test', 'harness'), '/site/': site });
const chrome = await launch();
try {
  const page = await chrome.browser.newPage();
  await page.goto(`${server.origin}/test/files.html`);
  await page.waitForSelector('body[data-ready="true"]');
  const dropped = await page.evaluate(async (n) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([';'], 'a.zrc'));
    for (let i = 0; i < n; i++) transfer.items.add(new File([String(i)], `p${i}.pck`));
    const panel = document.getElementById('files');
    const runs = Number(panel.dataset.runs ?? 0);
    const start = performance.now();
    panel.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    while (Number(panel.dataset.runs ?? 0) === runs) await new Promise((ok) => setTimeout(ok, 5));
    await new Promise((ok) => requestAnimationFrame(() => setTimeout(ok)));
    return { ms: performance.now() - start, held: window.harness.project.files.length, note: panel.querySelector('.files-note').textContent.slice(0, 300) };
  }, count);
  if (dropped.held !== count + 1) throw new Error(`the set holds ${dropped.held} files: ${dropped.note}`);
  figures.push([`page: drop ${count} files on the files panel until the list is drawn`, dropped.ms]);
  await page.evaluate(() => window.harness.project.replace({ files: [] }));

  await page.goto(`${server.origin}/site/`);
  await page.waitForSelector('body[data-ready="true"]', { timeout: 60000 });
  const pasted = await page.evaluate(async (text) => {
    const runs = () => Number(document.body.dataset.runs ?? 0);
    const until = async (n) => {
      while (runs() <= n || document.body.dataset.busy) await new Promise((ok) => setTimeout(ok, 5));
    };
    const content = document.querySelector('.cm-content');
    content.focus();
    let before = runs();
    let start = performance.now();
    const transfer = new DataTransfer();
    transfer.setData('text/plain', text);
    content.dispatchEvent(new ClipboardEvent('paste', { clipboardData: transfer, bubbles: true, cancelable: true }));
    document.getElementById('compile').click();
    await until(before);
    const paste = performance.now() - start;
    before = runs();
    start = performance.now();
    document.execCommand('insertText', false, 'x');
    document.getElementById('compile').click();
    await until(before);
    return { paste, key: performance.now() - start, status: document.getElementById('status').textContent };
  }, paste);
  if (!pasted.status.startsWith('not compiled: characters have no Shift-JIS code')) throw new Error(`the page says "${pasted.status}"`);
  figures.push(['page: paste 5 MB without a code until the page says so', pasted.paste]);
  figures.push(['page: one key more, until the page says so', pasted.key]);
} finally {
  await chrome.close();
  await server.close();
}

for (const [what, ms] of figures) console.log(`${(ms / 1000).toFixed(2).padStart(7)} s  ${what}`);
