// The playground's service worker: keeps the page's files so that it opens without a network.
// Each request goes to the network first, so that a rebuilt site is seen at once; the kept copy
// answers when the network does not.
//
// SPDX-License-Identifier: MIT
const CACHE = 'cexpr-playground';
const FILES = ['./', 'index.html', 'style.css', 'app.js', 'cexpr.js', 'cexpr_wasm.wasm'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});
self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));
self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== 'GET' || url.origin !== location.origin) return;
  event.respondWith(
    fetch(event.request)
      .then((response) => {
        if (response.ok) {
          const copy = response.clone();
          caches.open(CACHE).then((cache) => cache.put(event.request, copy));
        }
        return response;
      })
      .catch(() => caches.match(event.request, { ignoreSearch: true })),
  );
});
