// The browser build's screenshot tour at a 19.5:9 phone (844x390 CSS pixels, devicePixelRatio 3):
// node tests/web/screenshots.mjs URL DIR writes DIR/web_*.png (scripts/web-screenshots runs it).
import { launch, open, phone } from "./browser.mjs";

const [url, dir, only] = process.argv.slice(2);  // `only`: one picture by name
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const shots = [
  // name, query, what to wait for, then how long the picture settles
  ["web_main_menu", "press=CloseEarnings", /^velmora: scene main_menu|GamesServices: signed in/, 4000],
  ["web_earnings", "", /GamesServices: signed in/, 4000],
  ["web_mission_select", "press=CloseEarnings&press=Play&press=Select", /GamesServices: signed in/, 9000],
  // The briefing types itself out and the bot presses OK, then it fights.
  ["web_fight", "bot&mission=1&seed=2", /NavMesh: built/, 50000],
];
const browser = await launch();
try {
  for (const [name, query, ready, settle] of shots.filter(([name]) => !only || name === only)) {
    const page = await open(browser, `${url}index.html?${query}`, phone);
    await page.waitForLine(ready, 180000);
    await sleep(settle);
    await page.screenshot({ path: `${dir}/${name}.png` });
    console.log(`${dir}/${name}.png`);
    await page.close();
  }
} finally {
  await browser.close();
  browser.removeProfile();
}
