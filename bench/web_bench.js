// The web viewer in headless chromium: the manual's page size, the time from
// the start of loading to the first filled grid (and to the frame after it),
// from a key to the repainted grid, and, on a phone (390x844, touch), from
// a tap on a menu entry of the tour to the repainted grid, and upright, a
// snap of the view to the other half and a Find match followed into it.
// Medians of several runs.
// Usage: node web_bench.js BUILD_DIR SOURCE_DIR [RUNS]
"use strict";
const { chromium } = require("playwright-core");
const { execFileSync } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");

const [buildDir, sourceDir] = process.argv.slice(2, 4).map(p => path.resolve(p));
const runs = Number(process.argv[4] || 15);
const work = fs.mkdtempSync(path.join(os.tmpdir(), "pellix-web-bench-"));
const manual = path.join(work, "manual.html"), tour = path.join(work, "tour.html");
for (const [source, page] of [["images/manual.txt", manual], ["examples/tour.txt", tour]]) {
  execFileSync(path.join(buildDir, "pellix"), ["build", "--web", path.join(sourceDir, source),
    "-o", page, "--engine", path.join(buildDir, "pellix-engine.html")]);
}

const median = xs => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };

(async () => {
  const browser = await chromium.launch({ executablePath: process.env.CHROMIUM || "/usr/bin/chromium", args: ["--no-sandbox"] });
  const context = await browser.newContext({ offline: true });
  const page = await context.newPage();
  const first = [], frame = [], keys = {};
  const keyNames = ["ArrowDown", "PageDown", "End", "F1"];
  for (const k of keyNames) keys[k] = [];
  for (let i = 0; i < runs; i++) {
    await page.goto("about:blank");
    await page.goto("file://" + manual);
    await page.waitForFunction(() => window.pellix && window.pellix.state() === "waiting");
    first.push(await page.evaluate(() => window.pellix.times().firstShow));
    frame.push(await page.evaluate(() => performance.getEntriesByType("paint")
      .filter(e => e.name === "first-contentful-paint").map(e => e.startTime)[0] || NaN));
    for (const k of keyNames) {
      await page.evaluate(() => {
        window.keyAt = 0;
        document.addEventListener("keydown", e => { if (!window.keyAt) window.keyAt = performance.now(); }, { capture: true, once: true });
      });
      await page.keyboard.press(k);
      await page.waitForFunction(() => window.pellix.state() === "waiting" && window.pellix.times().lastShow > window.keyAt);
      keys[k].push(await page.evaluate(() => window.pellix.times().lastShow - window.keyAt));
      if (k === "F1") await page.keyboard.press("Escape");  // closes the panel
    }
  }
  // A tap on each of the tour's menu entries 1..9 (rows 9..17, column 9),
  // then Home; from the tap's pointerup, when the page asks the engine.
  const phone = await browser.newContext({ viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true,
    deviceScaleFactor: 3, offline: true });
  const touchPage = await phone.newPage();
  await touchPage.goto("file://" + tour);
  await touchPage.waitForFunction(() => window.pellix && window.pellix.state() === "waiting");
  await touchPage.evaluate(() => {
    document.addEventListener("pointerup", () => { window.tapAt = performance.now(); }, { capture: true });
  });
  const taps = [];
  for (let i = 0; i < runs; i++) {
    const row = 9 + (i % 9);
    const at = await touchPage.evaluate(row => {
      const b = document.getElementById("screen").getBoundingClientRect();
      return { x: b.left + 8.5 * b.width / 80, y: b.top + (row - 0.5) * b.height / 25 };
    }, row);
    await touchPage.touchscreen.tap(at.x, at.y);
    await touchPage.waitForFunction(() => window.pellix.state() === "waiting" && window.pellix.times().lastShow > window.tapAt);
    taps.push(await touchPage.evaluate(() => window.pellix.times().lastShow - window.tapAt));
    await touchPage.keyboard.press("Home");
    await touchPage.waitForFunction(() => window.pellix.state() === "waiting");
  }
  // Upright, the view snapped from the left half to the right one, and a
  // Find whose match lies in the right half followed there: from the
  // key event to the view moved, and whether the frame after the event
  // shows it.
  const snaps = [], follows = [];
  // The view moves inside the key's handler (a snap) or inside the grid's
  // update (a follow): the time is to whichever came last; a requested
  // frame's callback runs before that frame is painted.
  const inPage = key => touchPage.evaluate(key => new Promise(done => {
    const pan = document.getElementById("pan"), before = pan.scrollLeft;
    const t0 = performance.now();
    document.dispatchEvent(new KeyboardEvent("keydown", { key, code: key, bubbles: true }));
    const handled = performance.now();
    requestAnimationFrame(() => {
      const shown = window.pellix.times().lastShow;
      done({ ms: (shown > t0 ? shown : handled) - t0, inFrame: pan.scrollLeft !== before });
    });
  }), key);
  for (let i = 0; i < runs; i++) {
    await touchPage.keyboard.press("Home");  // a new page: the left half
    await touchPage.waitForFunction(() => window.pellix.state() === "waiting");
    snaps.push(await inPage("ArrowRight"));
    await touchPage.keyboard.press("ArrowLeft");
    await touchPage.keyboard.press("f");
    await touchPage.keyboard.type("spooler");
    await touchPage.waitForFunction(() => window.pellix.state() === "waiting");
    follows.push(await inPage("Enter"));
    await touchPage.waitForFunction(() => window.pellix.state() === "waiting");
  }
  await browser.close();
  const inOneFrame = xs => `${xs.filter(x => x.inFrame).length} of ${xs.length} in the next frame`;
  const size = fs.statSync(manual).size;
  console.log(`manual page                      ${size} bytes (${(size / 1024).toFixed(1)} KB)`);
  console.log(`load start to first filled grid  ${median(first).toFixed(1)} ms`);
  console.log(`load start to first paint (FCP)  ${median(frame).toFixed(1)} ms`);
  for (const k of keyNames) console.log(`key ${k.padEnd(10)} to grid updated  ${median(keys[k]).toFixed(2)} ms`);
  console.log(`tap on a menu entry to grid      ${median(taps).toFixed(2)} ms (390x844, touch)`);
  console.log(`a snap to the other half          ${median(snaps.map(x => x.ms)).toFixed(2)} ms (${inOneFrame(snaps)})`);
  console.log(`a Find followed to the right half ${median(follows.map(x => x.ms)).toFixed(2)} ms (${inOneFrame(follows)})`);
  console.log(`medians of ${runs} runs`);
  fs.rmSync(work, { recursive: true, force: true });
})();
