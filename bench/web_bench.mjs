// The browser build's figures: what the first visit downloads (raw and compressed, per file), the
// first frame and the main menu from 127.0.0.1 and on Chrome's emulated 20 Mbit/s + 40 ms network,
// and frames per second of mission 1 with the bot at a phone's size. Writes markdown to stdout.
//   node bench/web_bench.mjs URL PAGE_DIR     (bench/web_bench.sh serves the page and runs it)
import { readdirSync, statSync } from "node:fs";
import path from "node:path";
import { launch, open, phone } from "../tests/web/browser.mjs";

const [url, pageDir] = process.argv.slice(2);
const kb = (n) => (n / 1024).toFixed(0);
const out = [];

// Sizes: each file the page fetches and its gzip copy, as nginx serves it.
const files = readdirSync(pageDir).filter((f) => !f.endsWith(".gz")).sort();
let raw = 0;
let packed = 0;
out.push("| file | raw KiB | compressed KiB |", "|---|---:|---:|");
for (const f of files) {
  const size = statSync(path.join(pageDir, f)).size;
  let gz = size;
  try {
    gz = statSync(path.join(pageDir, f + ".gz")).size;
  } catch {}
  raw += size;
  packed += gz;
  out.push(`| ${f} | ${kb(size)} | ${kb(gz)} |`);
}
out.push(`| **all** | **${kb(raw)}** | **${kb(packed)}** |`, "");

async function startUp(network, runs) {
  const rows = [];
  for (let i = 0; i < runs; i++) {
    const browser = await launch();
    try {
      const page = await browser.newPage();
      await page.setViewport(phone);
      const cdp = await page.createCDPSession();
      await cdp.send("Network.enable");
      await cdp.send("Network.setCacheDisabled", { cacheDisabled: true });
      if (network) await cdp.send("Network.emulateNetworkConditions", network);
      let bytes = 0;
      cdp.on("Network.loadingFinished", (e) => (bytes += e.encodedDataLength));
      await page.goto(`${url}index.html`, { waitUntil: "load" });
      await page.waitForFunction(() => window.Module && Module.velmoraMainMenuMs, { timeout: 180000, polling: 100 });
      const [first, menu] = await page.evaluate(() => [Module.velmoraFirstFrameMs, Module.velmoraMainMenuMs]);
      rows.push({ first, menu, bytes });
    } finally {
      await browser.close();
      browser.removeProfile();
    }
  }
  return rows;
}

const loopback = await startUp(null, 3);
const slow = await startUp({ offline: false, latency: 40, downloadThroughput: (20e6 / 8), uploadThroughput: (20e6 / 8) }, 2);
const fmt = (rows, key) => rows.map((r) => (r[key] / 1000).toFixed(2)).join(" / ");
out.push("| network | first frame, s | main menu, s | bytes over the wire |", "|---|---|---|---:|");
out.push(`| 127.0.0.1 | ${fmt(loopback, "first")} | ${fmt(loopback, "menu")} | ${kb(loopback[0].bytes)} KiB |`);
out.push(`| emulated 20 Mbit/s, 40 ms | ${fmt(slow, "first")} | ${fmt(slow, "menu")} | ${kb(slow[0].bytes)} KiB |`, "");

// Frames per second: mission 1 with the bot, the game's own frame statistics.
out.push("| page size (CSS px x devicePixelRatio) | canvas | frames per second in mission 1, 4 s after its navigation mesh (animation frames over 5 s) | the game's own mean frame time (its CPU share; the GL work runs in Chromium's GPU process) |", "|---|---|---|---|");
for (const dpr of [1, 3]) {
  const browser = await launch();
  try {
    const page = await open(browser, `${url}index.html?bot&mission=1&seed=2&frame-stats&frames=1500`, { ...phone, deviceScaleFactor: dpr });
    await page.waitForLine(/NavMesh: built/, 300000);
    await new Promise((r) => setTimeout(r, 4000));
    const fps = await page.evaluate(() => new Promise((resolve) => {
      let frames = 0;
      const start = performance.now();
      const tick = () => {
        frames++;
        if (performance.now() - start < 5000) requestAnimationFrame(tick);
        else resolve((frames * 1000) / (performance.now() - start));
      };
      requestAnimationFrame(tick);
    }));
    const [line] = await page.waitForLine(/^velmora: gameplay: .*$/, 900000);
    const m = line.match(/(\d+) frames at (\d+x\d+); mean ([\d.]+) ms/);
    out.push(`| 844x390 x ${dpr} | ${m[2]} | ${fps.toFixed(1)} | ${m[3]} ms |`);
  } finally {
    await browser.close();
    browser.removeProfile();
  }
}
console.log(out.join("\n"));
