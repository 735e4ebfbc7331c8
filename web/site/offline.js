// Offline use: registers the site's service worker (sw.js, beside this module), which keeps
// the files the page uses so that the page loads and compiles without a network.
// Resolves to the registration, or to null where the browser has no service workers (or
// refuses them, as for a page opened from a file), the page then working online only.
//
// The worker is registered once the page is ready (data-ready on the body, or the load
// event and a few seconds), so that it finds the page's files in the browser's HTTP cache
// instead of fetching them again. When a new worker (a new build of the site) takes over a
// page that an older one served, the page reloads, so that it runs the new build whole.
export async function registerOffline({ container = globalThis.navigator?.serviceWorker, ready = pageReady() } = {}) {
  if (!container) return null;
  await ready;
  const updating = Boolean(container.controller);
  let reloaded = false;
  container.addEventListener?.('controllerchange', () => {
    if (!updating || reloaded) return;
    reloaded = true;
    globalThis.location?.reload();
  });
  try {
    return await container.register(new URL('./sw.js', import.meta.url), { scope: new URL('./', import.meta.url).href });
  } catch (error) {
    console.warn(`zrkmake: no offline use (${error?.message ?? error})`);
    return null;
  }
}

// Resolves when the page's body says it is ready, or a while after the load event.
function pageReady(doc = globalThis.document, longest = 10000) {
  if (!doc) return Promise.resolve();
  return new Promise((resolve) => {
    const isReady = () => doc.body?.dataset.ready === 'true';
    if (isReady()) return resolve();
    const watch = new MutationObserver(() => {
      if (isReady()) finish();
    });
    const finish = () => {
      watch.disconnect();
      resolve();
    };
    const start = () => {
      watch.observe(doc.body, { attributes: true, attributeFilter: ['data-ready'] });
      if (isReady()) finish();
      globalThis.addEventListener('load', () => setTimeout(finish, longest), { once: true });
      if (doc.readyState === 'complete') setTimeout(finish, longest);
    };
    if (doc.body) start();
    else doc.addEventListener('DOMContentLoaded', start, { once: true });
  });
}
