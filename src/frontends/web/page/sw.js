// The installed page's worker: it keeps this version's files, so that the page opens and
// plays without a network. The build puts the files' hash in the cache's name, so a new
// version is a new cache; it takes over on the next visit, never under a running game.
'use strict';

const kCache = 'kalmaritari-@VERSION@';
const kFiles = ['./', 'index.html', 'page.js', 'kalmaritari.js', 'kalmaritari.wasm',
  'manifest.webmanifest', 'icon-192.png', 'icon-512.png'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(kCache).then((cache) => cache.addAll(kFiles))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys().then((names) => Promise.all(names
    .filter((name) => name.startsWith('kalmaritari-') && name !== kCache)
    .map((name) => caches.delete(name)))));
});

// The kept copy first (the page's address may carry ?lang=), else the network.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(caches.open(kCache).then((cache) =>
    cache.match(request, { ignoreSearch: request.mode === 'navigate' })
      .then((kept) => kept || fetch(request))));
});
