// The browser build in headless Chromium against the page and earnings server that
// scripts/web-serve runs (VELMORA_WEB_URL): the bot's mission, a player's fingers, the player's
// data across a reload and a killed browser.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { test } from "node:test";
import { launch, open, phone } from "./browser.mjs";

const base = process.env.VELMORA_WEB_URL;
assert.ok(base, "VELMORA_WEB_URL names the served page");
// SwiftShader draws every pixel on the CPU: the fights run at a phone's shape with fewer of them.
const small = { ...phone, deviceScaleFactor: 1 };

test("the bot plays mission 1 in the page with its fingers and wins; its line reaches the console", async () => {
  const browser = await launch();
  try {
    const page = await open(browser, `${base}index.html?bot&mission=1&seed=2`, small);
    const [line] = await page.waitForLine(/^\{"mission":1,.*\}$/, 600000);
    const result = JSON.parse(line);
    assert.equal(result.result, "won", line);
    assert.ok(result.kills >= 2, line);
    await page.waitForLine(/^velmora: exit code 0$/, 30000);
    assert.ok(page.lines.some((l) => /Front end: emscripten.*OpenGL ES 3\.0/.test(l)), "drawn on WebGL 2");
    // How long the last commit took to reach the browser's storage: the window in which a killed
    // tab loses it. Reported, not asserted.
    const [ms, writes] = await page.evaluate(() => [Module.velmoraLastWriteMs, Module.velmoraStored]);
    assert.ok(writes > 0, "the mission's commits were written through");
    console.log(`velmora-measure: ${writes} write-throughs to IndexedDB, the last took ${ms.toFixed(1)} ms`);
  } finally {
    await browser.close();
    browser.removeProfile();
  }
});

test("a second tab of the game is refused with a message and leaves the store alone", async () => {
  const browser = await launch();
  try {
    const first = await open(browser, `${base}index.html`, small);
    await first.waitForLine(/Front end: emscripten/, 120000);
    const second = await open(browser, `${base}index.html`, small);
    await second.waitForLine(/^velmora: refused: another tab holds the player's data$/, 30000);
    const shown = await second.$eval("#message", (m) => getComputedStyle(m).display !== "none" && m.textContent);
    assert.match(shown, /already open in another tab/);
    assert.ok(!second.lines.some((l) => /Front end:/.test(l)), "the second tab never started the game");
  } finally {
    await browser.close();
    browser.removeProfile();
  }
});

// Whether mission 2 can be tapped on the mission select: the headless boot makes the presses
// through the same hit-test as a tap and says when a lock covers the button.
async function mission2Open(browser) {
  const query = "headless&frames=900&press=CloseEarnings&press=Play&press=Select&press=Mission2";
  const page = await open(browser, `${base}index.html?${query}`, small);
  const [line] = await page.waitForLine(/^(--- after pressing Mission2|not pressable: Mission2.*)$/, 120000);
  await page.close();
  return line.startsWith("--- after pressing");
}

test("a win is kept when the browser is killed right after it", async () => {
  let browser = await launch();
  const profile = browser.profile;
  try {
    assert.equal(await mission2Open(browser), false, "a fresh store has mission 2 locked");
    const page = await open(browser, `${base}index.html?bot&mission=1&seed=2`, small);
    const [line] = await page.waitForLine(/^\{"mission":1,.*\}$/, 600000);
    assert.equal(JSON.parse(line).result, "won", line);
    // The browser's processes die at once, as when a phone drops a tab.
    browser.process().kill("SIGKILL");
    await new Promise((r) => browser.process().once("exit", r));
    browser = await launch(profile);
    assert.equal(await mission2Open(browser), true, "the win (mission 2 open) survived the kill");
  } finally {
    await browser.close().catch(() => {});
    browser.removeProfile();
  }
});

// A server of the test's own (scripts/web-serve), which the test stops with SIGTERM.
async function serve() {
  const dir = mkdtempSync(path.join(tmpdir(), "velmora-offline-"));
  const child = spawn("scripts/web-serve", ["--no-build", "--earnings-db", `sqlite:${dir}/earnings.sqlite`], {
    env: { ...process.env, XDG_DATA_HOME: dir },
    stdio: ["ignore", "pipe", "inherit"],
  });
  const url = await new Promise((resolve, reject) => {
    let out = "";
    child.stdout.on("data", (d) => {
      out += d;
      const m = out.match(/^url=(.*)$/m);
      if (m) resolve(m[1]);
    });
    child.once("exit", () => reject(new Error("web-serve ended: " + out)));
  });
  return { url, child, dir };
}

test("after a first visit the page starts with the server stopped and mission 1 plays", async () => {
  const server = await serve();
  const browser = await launch();
  try {
    const first = await open(browser, `${server.url}index.html`, small);
    await first.waitForLine(/Front end: emscripten/, 120000);
    const kept = await first.evaluate(async () => {
      await navigator.serviceWorker.ready;
      for (let i = 0; i < 100; i++) {
        const keys = await (await caches.open("velmora-page")).keys();
        if (keys.some((k) => k.url.endsWith("velmora.data"))) return keys.length;
        await new Promise((r) => setTimeout(r, 100));
      }
      return 0;
    });
    assert.ok(kept >= 5, `the service worker kept the game's files (${kept})`);
    await first.close();

    // SIGTERM stops the page's server and the earnings server behind it.
    server.child.kill("SIGTERM");
    await new Promise((r) => server.child.once("exit", r));
    await assert.rejects(fetch(`${server.url}index.html`), "nothing answers on the page's port any more");

    const page = await open(browser, `${server.url}index.html?bot&mission=1&seed=2`, small);
    const [line] = await page.waitForLine(/^\{"mission":1,.*\}$/, 600000);
    assert.equal(JSON.parse(line).result, "won", line);
  } finally {
    await browser.close();
    browser.removeProfile();
    server.child.kill("SIGTERM");
    rmSync(server.dir, { recursive: true, force: true });
  }
});
