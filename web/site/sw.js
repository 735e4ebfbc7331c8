// The service worker: every file of the site is cached when the worker installs, and
// same-origin GETs are answered from that cache first, so that the page works offline after
// one visit. The list and its version (a hash of the files) are written in at build time; a
// new build is a new worker, whose cache replaces the old one's.
const precache = { version: '', files: [] };

// One cache per version and per folder the site is served from.
const prefix = `zrkmake ${self.registration.scope} `;
const cacheName = prefix + precache.version;

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(cacheName);
    // Past the browser's HTTP cache, so that the files are this build's.
    await cache.addAll(precache.files.map((url) => new Request(url, { cache: 'reload' })));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const key of await caches.keys()) {
      if (key.startsWith(prefix) && key !== cacheName) await caches.delete(key);
    }
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(cacheName);
    const navigation = request.mode === 'navigate';
    const hit = (await cache.match(request, { ignoreSearch: navigation }))
      ?? (navigation ? await cache.match(new URL('./', self.registration.scope).href) : undefined);
    return hit ?? fetch(request);
  })());
});
