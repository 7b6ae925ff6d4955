// Headless Chromium (Debian's) for the browser build's tests: a phone-sized page with touch and
// the game's console lines collected.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";

export function chromiumPath() {
  if (process.env.VELMORA_CHROMIUM) return process.env.VELMORA_CHROMIUM;
  return execFileSync("sh", ["-c", "command -v chromium || command -v chromium-browser"]).toString().trim();
}

// A browser with a profile of its own (the player's stored data lives there); `profile` reuses one.
export async function launch(profile) {
  const dir = profile || mkdtempSync(path.join(tmpdir(), "velmora-chromium-"));
  const args = [
    "--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--autoplay-policy=no-user-gesture-required", `--user-data-dir=${dir}`,
  ];
  // Chromium refuses to start as root with its sandbox; the project's users are not root.
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({ executablePath: chromiumPath(), args, headless: true, pipe: true });
  browser.profile = dir;
  browser.removeProfile = () => rmSync(dir, { recursive: true, force: true });
  return browser;
}

// A phone in landscape: 844x390 CSS pixels at devicePixelRatio 3, touch, coarse pointer.
export const phone = { width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: true };

// Opens the game; `lines` collects what the game printed, `waitFor(regex, ms)` waits for a line.
export async function open(browser, url, viewport = phone) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  const lines = [];
  const waiters = [];
  page.on("console", (message) => {
    const text = message.text();
    lines.push(text);
    for (const w of [...waiters]) {
      const m = text.match(w.regex);
      if (m) {
        waiters.splice(waiters.indexOf(w), 1);
        clearTimeout(w.timer);
        w.resolve(m);
      }
    }
  });
  page.on("pageerror", (error) => lines.push("pageerror: " + error.message));
  page.lines = lines;
  page.waitForLine = (regex, ms) => {
    const seen = lines.map((l) => l.match(regex)).find(Boolean);
    if (seen) return Promise.resolve(seen);
    return new Promise((resolve, reject) => {
      const w = { regex, resolve };
      waiters.push(w);
      w.timer = setTimeout(() => {
        if (waiters.includes(w)) {
          waiters.splice(waiters.indexOf(w), 1);
          reject(new Error(`no line matching ${regex} within ${ms} ms; last lines:\n${lines.slice(-25).join("\n")}`));
        }
      }, ms);
    });
  };
  await page.goto(url, { waitUntil: "load" });
  return page;
}
