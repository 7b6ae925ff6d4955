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
out.push("| page size (CSS px x devicePixelRatio) | canvas | mission 1: the game's mean frame time, its fps uncapped | frames per wall-clock second |", "|---|---|---|---|");
// At x3 SwiftShader draws nine times the pixels: a part of the mission (the first 1,500 frames
// of the run) is measured there instead of the whole.
for (const dpr of [1, 3]) {
  const browser = await launch();
  try {
    const limit = dpr === 1 ? "" : "&frames=1500";
    const page = await open(browser, `${url}index.html?bot&mission=1&seed=2&frame-stats${limit}`, { ...phone, deviceScaleFactor: dpr });
    const [line] = await page.waitForLine(/^velmora: gameplay: .*$/, 900000);
    const m = line.match(/(\d+) frames at (\d+x\d+); mean ([\d.]+) ms.*?([\d.]+) fps uncapped/);
    // The bot steps 1/60 s of game time a frame: its game seconds over its wall time are frames/s.
    const json = page.lines.find((l) => l.startsWith('{"mission":1'));
    const wallFps = json ? ((JSON.parse(json).seconds * 60) / (JSON.parse(json).wall_ms / 1000)).toFixed(1) : "not measured";
    out.push(`| 844x390 x ${dpr} | ${m[2]} | ${m[3]} ms, ${m[4]} fps (${m[1]} frames) | ${wallFps} |`);
  } finally {
    await browser.close();
    browser.removeProfile();
  }
}
console.log(out.join("\n"));
