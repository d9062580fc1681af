// Keeps the site's static files so that the page works offline: they are
// cached when the worker installs, and served from the cache first.
const CACHE = 'soramika-web-@VERSION@';
const FILES = [
  './',
  'index.html',
  'style.css',
  'app.mjs',
  'address.mjs',
  'png.mjs',
  'worker.mjs',
  'texts.mjs',
  'soramika-core.mjs',
  'soramika-core.wasm',
  'manifest.webmanifest',
  'icons/io.github.soramika.Soramika03.svg',
  'icons/128/io.github.soramika.Soramika03.png',
  'icons/256/io.github.soramika.Soramika03.png',
  'icons/512/io.github.soramika.Soramika03.png',
];

self.addEventListener('install', (event) => {
  event.waitUntil(
    caches
      .open(CACHE)
      .then((cache) => cache.addAll(FILES))
      .then(() => self.skipWaiting()),
  );
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches
      .keys()
      .then((names) => Promise.all(names.filter((name) => name !== CACHE).map((name) => caches.delete(name))))
      .then(() => self.clients.claim()),
  );
});

self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  event.respondWith(
    caches
      .match(event.request, { ignoreSearch: true })
      .then((cached) => cached ?? fetch(event.request)),
  );
});
