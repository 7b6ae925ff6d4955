// The page's service worker: keeps the game's files so that it starts and plays offline after the
// first visit. Each file is asked of the network first (a revalidation: a new build is seen at
// once) and taken from the cache when the network is not there. The earnings server's replies
// are never kept: the game stores a run for later itself and uploads it when it reaches the server.
"use strict";
const CACHE = "velmora-page";
const FILES = ["./", "index.html", "boot.js", "velmora.js", "velmora.wasm", "velmora.data",
               "manifest.webmanifest", "icon-192.png", "icon-512.png"];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(self.clients.claim());
});

self.addEventListener("fetch", (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== "GET" || url.origin !== location.origin || url.pathname.includes("/public/api/")) return;
  event.respondWith(
    fetch(event.request, { cache: "no-cache" })
      .then((response) => {
        if (response.ok) {
          const copy = response.clone();
          caches.open(CACHE).then((cache) => cache.put(event.request, copy));
        }
        return response;
      })
      .catch(() => caches.match(event.request, { ignoreSearch: true }).then((hit) => hit || Response.error())),
  );
});
