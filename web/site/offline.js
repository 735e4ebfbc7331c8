// Offline use: registers the site's service worker (sw.js, beside this module), which keeps
// every file of the site so that the page loads and compiles without a network.
// Resolves to the registration, or to null where the browser has no service workers (or
// refuses them, as for a page opened from a file), the page then working online only.
export async function registerOffline({ container = globalThis.navigator?.serviceWorker } = {}) {
  if (!container) return null;
  try {
    return await container.register(new URL('./sw.js', import.meta.url), { scope: new URL('./', import.meta.url).href });
  } catch (error) {
    console.warn(`zrkmake: no offline use (${error?.message ?? error})`);
    return null;
  }
}
