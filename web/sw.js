// The page's service worker: it keeps one build's files in a cache of that build's version and serves
// them from there, so the game starts with no network at all after its first visit.
//
// A new build publishes a new worker (its version and file list change). The browser installs it beside
// the old one: it fetches the new build's files into a new cache, checking each against its SHA-256 (a
// file that does not match, say from a build published meanwhile, fails the install, which the browser
// tries again on a later visit). The old worker keeps serving the old build while a page of it is
// open; then the new one serves and the old cache is deleted. A page only ever sees one build.
'use strict';
/*@tether-files@*/
const CACHE = 'tether-' + VERSION;

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    const copies = Promise.all(FILES.map(async (f) => {
      // A hashed name is the same bytes for good (the browser's HTTP cache may answer); any other file
      // is asked for again.
      const hashed = /\.[0-9a-f]{8,}\.[a-z0-9]+$/.test(f.url);
      const response = await fetch(new Request(f.url, {cache: hashed ? 'default' : 'no-cache', integrity: 'sha256-' + f.sha256}));
      if (!response.ok) throw new Error(`${f.url}: HTTP ${response.status}`);
      await cache.put(f.url, response);
    }));
    // A copy that cannot be completed is not kept half made.
    await copies.catch(async (e) => {
      await caches.delete(CACHE);
      throw e;
    });
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith('tether-') && name !== CACHE) await caches.delete(name);
    }
  })());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  const scope = new URL(self.registration.scope);
  // The page, however it is asked for (with a query, as index.html).
  const isPage = request.mode === 'navigate' &&
      (url.pathname === scope.pathname || url.pathname === scope.pathname + 'index.html');
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    const hit = await cache.match(isPage ? './' : request, {ignoreSearch: isPage, ignoreVary: true});
    return hit || fetch(request);
  })());
});
