// The web viewer in Debian's chromium, held against the headless back end:
// for each document and key script, the 2000 cells of the page's grid (their
// text, and their colours as the browser computes them) must equal the cells
// the headless engine shows; a file print's download must equal the file
// the native job writes. Also: the page makes no request, and each PC key
// comes from the browser key that stands for it.
// Usage: node web_test.js BUILD_DIR SOURCE_DIR
"use strict";
const { chromium } = require("playwright-core");
const { execFileSync } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");

const [buildDir, sourceDir] = process.argv.slice(2).map(p => path.resolve(p));
const work = fs.mkdtempSync(path.join(os.tmpdir(), "pellix-web-"));
const palette = ["#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
  "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff"]
  .map(h => `rgb(${parseInt(h.slice(1, 3), 16)}, ${parseInt(h.slice(3, 5), 16)}, ${parseInt(h.slice(5, 7), 16)})`);

const documents = {
  manual: path.join(sourceDir, "images/manual.txt"),
  tour: path.join(sourceDir, "examples/tour.txt"),
};

// name, document, keys in the notation of the headless tests, the colour
// argument (the page's #fragment; native: the program's argument when it
// differs), and the file a print makes.
const cases = [
  { name: "first screen", doc: "manual", keys: "" },
  { name: "navigation", doc: "manual", keys: "<PgDn> <PgDn> <Down> <Down> <Up> <PgUp> <Space>" },
  { name: "end and start", doc: "manual", keys: "<End> <Up> <Ctrl-PgUp> <Ctrl-PgDn>" },
  { name: "status row at the end", doc: "tour", keys: "<End>" },
  { name: "a link", doc: "tour", keys: "2" },
  { name: "an Alt pick", doc: "tour", keys: "<Alt-3>" },
  { name: "Alt-0 back to the menu", doc: "tour", keys: "<Alt-2> <PgDn> <Alt-0>" },
  { name: "Find with its highlight", doc: "tour", keys: "f p r i n t <Enter>" },
  { name: "Repeat", doc: "tour", keys: "f p r i n t <Enter> r" },
  { name: "the help panel", doc: "manual", keys: "<PgDn> <F1>" },
  // Alt-h stands in for F1, which some browsers keep.
  { name: "Alt-h for help", doc: "tour", keys: "<F1>", browserKeys: ["Alt+KeyH"] },
  { name: "a colour scheme", doc: "tour", keys: "<Down>", arg: "7" },
  { name: "a bad colour argument", doc: "tour", keys: "", arg: "x" },
  // A # part that is no percent-encoding at all is a bad argument too.
  { name: "a lone percent sign", doc: "tour", keys: "", arg: "%" },
  { name: "a cut-off UTF-8 escape", doc: "tour", keys: "", arg: "%E0%A4%A" },
  { name: "an escaped colour number", doc: "tour", keys: "<Down>", arg: "%31%37", native: "17" },
  { name: "Esc ends", doc: "manual", keys: "<PgDn> <Esc>" },
  { name: "a file print", doc: "tour", keys: "p f w y <Enter>", file: "OUTFILE" },
  { name: "a page printed to a file without styles", doc: "tour", keys: "<Alt-4> p f s n <BS> <BS> <BS> <BS> <BS> <BS> <BS> j o b . t x t <Enter>", file: "job.txt" },
];

const playwrightKeys = {
  PgDn: "PageDown", PgUp: "PageUp", Up: "ArrowUp", Down: "ArrowDown", Left: "ArrowLeft", Right: "ArrowRight",
  Home: "Home", End: "End", F1: "F1", Esc: "Escape", Enter: "Enter", BS: "Backspace", Tab: "Tab",
  Space: "Space", Ins: "Insert", Del: "Delete", "Ctrl-PgUp": "Control+PageUp", "Ctrl-PgDn": "Control+PageDown",
};
function toPlaywright(keys) {
  return keys.split(" ").filter(k => k).map(k => {
    if (!k.startsWith("<")) return k;
    const name = k.slice(1, -1);
    if (playwrightKeys[name]) return playwrightKeys[name];
    const alt = /^Alt-(.)$/.exec(name);
    if (alt) return "Alt+" + (/\d/.test(alt[1]) ? "Digit" + alt[1] : "Key" + alt[1].toUpperCase());
    throw new Error("no browser key for " + k);
  });
}

function pageOf(doc) {
  const out = path.join(work, doc + ".html");
  if (!fs.existsSync(out)) {
    execFileSync(path.join(buildDir, "pellix"), ["build", "--web", documents[doc], "-o", out,
      "--engine", path.join(buildDir, "pellix-engine.html")]);
  }
  return out;
}

function reference(c) {
  const dir = fs.mkdtempSync(path.join(work, "native-"));
  const arg = c.native !== undefined ? c.native : c.arg;
  const args = [documents[c.doc], c.keys].concat(arg !== undefined ? [arg] : []);
  const out = execFileSync(path.join(buildDir, "tests/web-reference"), args, { cwd: dir, encoding: "utf8" });
  return { cells: JSON.parse(out), dir };
}

async function waitForViewer(page) {
  await page.waitForFunction(() => window.pellix && window.pellix.state() !== "busy", null, { timeout: 5000 });
}

// The grid as the page shows it: one entry per cell, its text and its
// computed colours.
function readGrid(page) {
  return page.evaluate(() => [...document.querySelectorAll("#screen > div")].map(row => {
    const cells = [];
    for (const span of row.children) {
      const style = getComputedStyle(span);
      for (const ch of span.textContent) cells.push([ch, style.color, style.backgroundColor]);
    }
    return cells;
  }));
}

let failures = 0, passes = 0;
function check(ok, what) {
  if (ok) { passes++; return; }
  failures++;
  console.log("FAIL: " + what);
}

function compareGrid(name, expected, grid) {
  let shown = 0;
  for (let r = 0; r < 25; r++) {
    const text = [...expected.rows[r]];
    check(grid[r].length === 80, `${name}: row ${r + 1} has ${grid[r].length} cells`);
    for (let c = 0; c < 80 && c < grid[r].length; c++) {
      const attr = parseInt(expected.attrs[r].slice(c * 2, c * 2 + 2), 16);
      const fg = palette[attr & 15], bg = palette[(attr >> 4) & (expected.bright ? 15 : 7)];
      const [ch, color, background] = grid[r][c];
      const want = text[c] === " " && ch === " " ? ch : text[c];
      if ((ch !== want || color !== fg || background !== bg) && shown++ < 3) {
        console.log(`  ${name}: row ${r + 1} col ${c + 1}: page ${JSON.stringify([ch, color, background])}, ` +
          `headless ${JSON.stringify([want, fg, bg])}`);
      }
    }
  }
  check(shown === 0, `${name}: ${shown} cells differ from the headless screen`);
}

// One row per PC key: the browser key pressed and the code it must give.
const keyTable = [
  ["ArrowUp", 1, 72], ["ArrowDown", 1, 80], ["ArrowLeft", 1, 75], ["ArrowRight", 1, 77],
  ["PageUp", 1, 73], ["PageDown", 1, 81], ["Home", 1, 71], ["End", 1, 79],
  ["Control+PageUp", 1, 132], ["Control+PageDown", 1, 118], ["F1", 1, 59], ["Alt+KeyH", 1, 59],
  ["Alt+Digit1", 1, 120], ["Alt+Digit2", 1, 121], ["Alt+Digit3", 1, 122], ["Alt+Digit4", 1, 123],
  ["Alt+Digit5", 1, 124], ["Alt+Digit6", 1, 125], ["Alt+Digit7", 1, 126], ["Alt+Digit8", 1, 127],
  ["Alt+Digit9", 1, 128], ["Alt+Digit0", 1, 129], ["Alt+KeyD", 1, 32],
  ["Insert", 1, 82], ["Delete", 1, 83], ["Escape", 0, 27], ["Enter", 0, 13], ["Backspace", 0, 8],
  ["Tab", 0, 9], ["Space", 0, 32], ["a", 0, 97], ["Shift+KeyF", 0, 70], ["7", 0, 55],
  ["Control+KeyC", 0, 3],
  // The browser's own: its Find, its print dialog, the desktop's keys.
  ["Control+KeyF", null, null], ["Control+KeyP", null, null], ["Meta+KeyA", null, null], ["Shift", null, null],
];

(async () => {
  const browser = await chromium.launch({ executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    args: ["--no-sandbox"] });
  const context = await browser.newContext({ offline: true, acceptDownloads: true });
  await context.addInitScript(() => {
    window.printCalls = 0;
    window.print = () => { window.printCalls++; };
  });
  const requests = [];
  context.on("request", r => requests.push(r.url()));
  const page = await context.newPage();
  page.on("pageerror", e => { failures++; console.log("FAIL: page error: " + e.message); });

  for (const c of cases) {
    const { cells, dir } = reference(c);
    const url = "file://" + pageOf(c.doc) + (c.arg !== undefined ? "#" + c.arg : "");
    await page.goto("about:blank");
    await page.goto(url);
    await waitForViewer(page);
    const download = c.file ? page.waitForEvent("download", { timeout: 5000 }) : null;
    for (const key of c.browserKeys || toPlaywright(c.keys)) {
      await page.keyboard.press(key);
      await waitForViewer(page);
    }
    compareGrid(c.name, cells, await readGrid(page));
    const ended = await page.evaluate(() => !document.getElementById("ended").hidden);
    check(ended === cells.ended, `${c.name}: the page ${ended ? "shows" : "does not show"} the end line`);
    if (download) {
      const d = await download;
      const native = fs.readFileSync(path.join(dir, c.file));
      const got = fs.readFileSync(await d.path());
      check(d.suggestedFilename() === c.file, `${c.name}: download named ${d.suggestedFilename()}`);
      check(native.length > 0 && Buffer.compare(native, got) === 0,
        `${c.name}: the download (${got.length} bytes) differs from the native job's file (${native.length} bytes)`);
    }
  }

  // The printer: the job's text in the print view, its pages at the form
  // feeds, no printer codes, and the dialog opened once.
  await page.goto("file://" + pageOf("tour"));
  await waitForViewer(page);
  for (const key of ["p", "p", "w", "Enter", "n", "y"]) {
    await page.keyboard.press(key);
    await waitForViewer(page);
  }
  await page.waitForFunction(() => window.printCalls > 0);
  const job = await page.evaluate(() => ({
    calls: window.printCalls,
    pages: [...document.querySelectorAll("#print-job pre")].map(p => p.textContent),
  }));
  check(job.calls === 1, `printer: the print dialog opened ${job.calls} times`);
  check(job.pages.length > 1, `printer: ${job.pages.length} pages`);
  check(job.pages.every(p => !p.includes("\x1b") && !p.includes("\f")), "printer: printer codes left in the text");
  check(job.pages[0].startsWith(" ".repeat(72) + "1.\n"), "printer: the first page's header");
  check(job.pages[0].includes("G U I D E D"), "printer: the document's text");

  // The viewer starts again after it ended, with a key.
  await page.keyboard.press("Escape");
  await page.waitForFunction(() => window.pellix.state() === "ended");
  await page.keyboard.press("x");
  await waitForViewer(page);
  check(await page.evaluate(() => window.pellix.state() === "waiting" &&
    document.querySelector("#screen").textContent.includes("G U I D E D")), "start again after the end");

  // Buttons send the same keys as the keyboard.
  await page.click("text=PgDn");
  await waitForViewer(page);
  const afterButton = await readGrid(page);
  await page.goto("file://" + pageOf("tour"));
  await waitForViewer(page);
  await page.keyboard.press("PageDown");
  await waitForViewer(page);
  check(JSON.stringify(afterButton) === JSON.stringify(await readGrid(page)), "the PgDn button is PgDn");

  // Key mapping: what each browser key gives the engine.
  await page.evaluate(() => {
    window.keyLog = [];
    document.addEventListener("keydown", e => window.keyLog.push(window.pellix.keyCode(e)), true);
  });
  for (const [key, ext, code] of keyTable) {
    await page.evaluate(() => { window.keyLog = []; });
    await page.keyboard.press(key);
    const got = await page.evaluate(() => window.keyLog[window.keyLog.length - 1]);
    const want = ext === null ? null : [ext, code];
    check(JSON.stringify(got) === JSON.stringify(want), `key ${key}: gives ${JSON.stringify(got)}, wants ${JSON.stringify(want)}`);
    await waitForViewer(page);
    if (await page.evaluate(() => window.pellix.state() === "ended")) {
      await page.goto("file://" + pageOf("tour"));
      await waitForViewer(page);
      await page.evaluate(() => {
        window.keyLog = [];
        document.addEventListener("keydown", e => window.keyLog.push(window.pellix.keyCode(e)), true);
      });
    }
  }

  // Everything came from the page itself: no request but the files opened.
  const foreign = requests.filter(u => !u.startsWith("file://") && u !== "about:blank" && !u.startsWith("blob:"));
  check(foreign.length === 0, "requests made: " + foreign.join(", "));
  const opened = requests.filter(u => u.startsWith("file://") && !u.endsWith(".html") && !u.includes(".html#"));
  check(opened.length === 0, "files fetched besides the pages: " + opened.join(", "));

  await browser.close();
  fs.rmSync(work, { recursive: true, force: true });
  console.log(`${passes} passed, ${failures} failed`);
  process.exit(failures === 0 ? 0 : 1);
})().catch(e => { console.log("FAIL: " + e.stack); process.exit(1); });
