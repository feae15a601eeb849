// The service worker: the game's files, kept so that it starts offline after the first visit.
// Each build has a cache of its own, named by its version, filled when the worker is installed;
// an older build's cache goes when the new worker takes over (once no tab runs the old build,
// so that a running game never gets another build's files).
'use strict';
const CACHE = 'shooter-@PAGE_VERSION@';
const FILES = @PAGE_CACHED@;

self.addEventListener('install', (e) => {
  e.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)));
});

self.addEventListener('activate', (e) => {
  e.waitUntil(
    caches.keys()
      .then((keys) => Promise.all(keys.filter((k) => k.startsWith('shooter-') && k !== CACHE).map((k) => caches.delete(k))))
      .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (e) => {
  const request = e.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  // Any address of the page itself is the page.
  const key = request.mode === 'navigate' ? 'index.html' : request;
  e.respondWith(caches.open(CACHE).then((cache) => cache.match(key)).then((hit) => hit || fetch(request)));
});
