// Starts the game in the page: the query string is the command line (?bot&mission=1&seed=2 is
// --bot --mission 1 --seed 2), standard output goes to the console, and the player's data folder
// lives on the browser's persistent storage, written through at every commit of the settings
// store. One tab plays at a time: a second one is refused with a message.
"use strict";
(function () {
  const dataDir = "/home/web_user/.local/share/velmora";
  const message = document.getElementById("message");
  const canvas = document.getElementById("canvas");

  function show(text) {
    message.textContent = text;
    message.style.display = "flex";
  }

  function argumentsFrom(search) {
    const args = [];
    for (const [key, value] of new URLSearchParams(search)) {
      args.push("--" + key);
      if (value !== "") args.push(value);
    }
    return args;
  }

  const args = argumentsFrom(location.search);
  // The page and the earnings server's /public/api/ share one origin; WebGL 2 is OpenGL ES 3.0.
  if (!args.includes("--earnings-url")) args.push("--earnings-url", location.origin);
  if (!args.includes("--gles")) args.push("--gles");

  // Writes of the data folder to persistent storage: one at a time, and one more at once when a
  // commit came in while one ran. `velmoraStored` counts the writes that have reached storage.
  let writing = false;
  let again = false;
  function writeThrough() {
    if (writing) {
      again = true;
      return;
    }
    writing = true;
    const started = performance.now();
    FS.syncfs(false, (error) => {
      writing = false;
      if (error) console.error("velmora: the player's data could not be stored: " + error);
      Module.velmoraStored = (Module.velmoraStored || 0) + 1;
      Module.velmoraLastWriteMs = performance.now() - started;
      if (again) {
        again = false;
        writeThrough();
      }
    });
  }

  window.Module = {
    canvas: canvas,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    velmoraSync: writeThrough,
    preRun: [
      () => {
        // The game picks SDL's offscreen driver where it sees no display; the page is one.
        ENV.SDL_VIDEODRIVER = "emscripten";
        FS.mkdirTree(dataDir);
        FS.mount(IDBFS, {}, dataDir);
        addRunDependency("velmora-data");
        FS.syncfs(true, (error) => {
          if (error) console.error("velmora: the player's data could not be read: " + error);
          removeRunDependency("velmora-data");
        });
      },
    ],
    onRuntimeInitialized: () => callMain(args),
  };

  function start() {
    const script = document.createElement("script");
    script.src = "velmora.js";
    document.body.appendChild(script);
  }

  // The game's files for offline play (web/sw.js).
  if ("serviceWorker" in navigator) {
    navigator.serviceWorker.register("sw.js").catch((error) => console.warn("velmora: no offline copy: " + error));
  }

  // The lock is held for the page's life; a second tab would write the same store.
  if (navigator.locks) {
    navigator.locks.request("velmora-player-data", { ifAvailable: true }, (lock) => {
      if (!lock) {
        show("Velmora is already open in another tab. Close it there to play here.");
        console.log("velmora: refused: another tab holds the player's data");
        return undefined;
      }
      start();
      return new Promise(() => {});
    });
  } else {
    start();
  }
})();
