// The service worker: the files the page uses are cached when the worker installs, and
// same-origin GETs are answered from that cache first, so that the page works offline after
// one visit. The list, each file's sum and the version (a hash of the files) are written in
// at build time; a new build is a new worker, whose cache replaces the old ones.
const precache = { version: '', files: [] };

// One cache per version and per folder the site is served from.
const prefix = `zrkmake ${self.registration.scope} `;
const cacheName = prefix + precache.version;

// The first 16 hex digits of the SHA-256 of a response's body.
async function sumOf(response) {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', await response.arrayBuffer()));
  return [...digest.slice(0, 8)].map((b) => b.toString(16).padStart(2, '0')).join('');
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(cacheName);
    // What the page has fetched already comes from the browser's HTTP cache; a copy that is
    // not this build's (its sum differs) is fetched again past that cache.
    await Promise.all(precache.files.map(async (url, i) => {
      let response = await fetch(url, { cache: 'force-cache' });
      if (!response.ok || (await sumOf(response.clone())) !== precache.sums[i]) response = await fetch(url, { cache: 'reload' });
      if (!response.ok) throw new Error(`${url}: ${response.status} ${response.statusText}`);
      await cache.put(url, response);
    }));
    await self.skipWaiting();
  })());
});

// The caches of older builds go, but for the newest of them: a page that an older worker
// started may still ask for its chunks until it has reloaded.
self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    const older = (await caches.keys()).filter((key) => key.startsWith(prefix) && key !== cacheName);
    for (const key of older.slice(0, -1)) await caches.delete(key);
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(cacheName);
    const navigation = request.mode === 'navigate';
    let hit = await cache.match(request, { ignoreSearch: navigation });
    // A file of the build before (a chunk of a page that it started).
    for (const key of hit ? [] : await caches.keys()) {
      if (key.startsWith(prefix) && key !== cacheName) hit = await (await caches.open(key)).match(request);
      if (hit) break;
    }
    if (hit) return hit;
    // A page that is not kept (the guide, which the page only links to) comes from the
    // network; without one, the workbench.
    const workbench = () => cache.match(new URL('./', self.registration.scope).href);
    if (navigation) return fetch(request).catch(async () => (await workbench()) ?? Response.error());
    return fetch(request);
  })());
});
