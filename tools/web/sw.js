'use strict';
// The offline copy of the page. Each build installs its own cache, named after the build: the
// page's files, the big ones under names that carry their content's hash. The page itself and
// its small scripts come from the network first (so a new build is seen at once) and from the
// cache when there is no network; the hashed files never change and come from the cache first.
// Once a new build's cache is complete it takes over and the old build's cache is deleted.
const BUILD = /*QUARNEL_OFFLINE*/ { id: 'dev', files: [], hashed: [] };
const CACHE = 'quarnel-' + BUILD.id;
const NETWORK_SECONDS = 4;  // a network that answers slower than this counts as none

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    // Straight from the server, not the browser's HTTP cache: the copy must be this build's.
    await cache.addAll(BUILD.files.map((f) => new Request(f, { cache: 'no-cache' })));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) if (name.startsWith('quarnel-') && name !== CACHE) await caches.delete(name);
    await self.clients.claim();
  })());
});

function fromNetwork(request) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('the network is too slow')), NETWORK_SECONDS * 1000);
    fetch(request).then((r) => { clearTimeout(timer); resolve(r); }, (e) => { clearTimeout(timer); reject(e); });
  });
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin) return;
  const name = url.pathname.slice(self.registration.scope.length - self.location.origin.length);
  if (BUILD.hashed.includes(name)) {
    event.respondWith(caches.match(name, { cacheName: CACHE }).then((hit) => hit || fetch(request)));
    return;
  }
  const key = request.mode === 'navigate' || name === '' ? './' : name;
  event.respondWith(fromNetwork(request).then((r) => {
    if (r.ok) return r;
    throw new Error(`the server answered ${r.status}`);
  }).catch(async (e) => {
    const hit = await caches.match(key, { cacheName: CACHE, ignoreSearch: true });
    if (hit) return hit;
    throw e;
  }));
});
