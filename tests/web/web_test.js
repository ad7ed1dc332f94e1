// The web viewer in Debian's chromium, held against the headless back end:
// for each document and key script, the 2000 cells of the page's grid (their
// text, and their colours as the browser computes them) must equal the cells
// the headless engine shows; a file print's download must equal the file
// the native job writes. Also: the page makes no request, each PC key
// comes from the browser key that stands for it, a click is a tap, box
// lines join; and on a phone, the layout, taps, swipes, Find through the
// hidden input, the print dialog's answer buttons and the manifest. The
// page of pellix build --target all shows the Linux viewer's first screen.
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

// Two rows of the double vertical line, for the pixels where rows meet.
const boxSource = path.join(work, "box.txt");
fs.writeFileSync(boxSource, "status: black on white\ntext: white on blue\nhighlight: yellow on blue\n---\n" +
  "\u2554\u2550\u2550\u2557\n\u2551  \u2551\n\u2551  \u2551\n\u255a\u2550\u2550\u255d\n");

const documents = {
  manual: path.join(sourceDir, "images/manual.txt"),
  tour: path.join(sourceDir, "examples/tour.txt"),
  box: boxSource,
};

// name, document, keys in the notation of the headless tests, the colour
// argument (the page's #fragment; native: the program's argument when it
// differs), the file a print makes and, where it differs, the download's name
// (a name without an extension is offered as text).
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
  { name: "a file print", doc: "tour", keys: "p f w y <Enter>", file: "OUTFILE", download: "OUTFILE.txt" },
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

// The headless screen after keys, without a file print's folder.
function headless(doc, keys) {
  return reference({ doc, keys }).cells;
}

// A document's page as a new entry of the tab's history: a page opened
// again at its own address is a reload, which comes back to the place.
async function openPage(page, doc) {
  await page.goto("about:blank");
  await page.goto("file://" + pageOf(doc));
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

// The screen's box and the size of one cell, in CSS px of the page.
function screenBox(page) {
  return page.evaluate(() => {
    const b = document.getElementById("screen").getBoundingClientRect();
    return { left: b.left, top: b.top, width: b.width, height: b.height, cellWidth: b.width / 80, rowHeight: b.height / 25 };
  });
}

// What a reader sees of the screen, after the next frame: the font, the
// columns and rows (1-based, inclusive) inside the pan's box and the
// viewport, the part of row 25 the bar repeats, and the bar's keys that are
// smaller than 44 CSS px either way.
function inView(page) {
  return page.evaluate(() => new Promise(done => requestAnimationFrame(() => requestAnimationFrame(() => {
    const s = document.getElementById("screen").getBoundingClientRect();
    const p = document.getElementById("pan").getBoundingClientRect();
    const cell = s.width / 80, row = s.height / 25;
    const left = Math.max(p.left, s.left, 0), right = Math.min(p.right, s.right, innerWidth);
    const top = Math.max(p.top, s.top, 0), bottom = Math.min(p.bottom, s.bottom, innerHeight);
    const echo = document.getElementById("status-echo");
    const keys = [...document.querySelectorAll("#bar button")].filter(b => b.offsetParent !== null)
      .map(b => b.getBoundingClientRect()).filter(k => k.width < 43.5 || k.height < 43.5);
    done({
      font: parseFloat(getComputedStyle(document.getElementById("screen")).fontSize),
      columns: [Math.round((left - s.left) / cell) + 1, Math.round((right - s.left) / cell)],
      rows: [Math.round((top - s.top) / row) + 1, Math.round((bottom - s.top) / row)],
      pan: p.toJSON(), bar: document.getElementById("bar").getBoundingClientRect().toJSON(),
      echo: echo.offsetParent !== null ? echo.textContent : "",
      smallKeys: keys.map(k => `${Math.round(k.width)}x${Math.round(k.height)}`),
    });
  }))));
}

// The middle of a cell (1-based), panning the screen sideways first where
// the cell lies outside the page.
async function cellPoint(page, row, column) {
  await page.evaluate(([column]) => {
    const pan = document.getElementById("pan") || document.body, screen = document.getElementById("screen");
    const cell = screen.getBoundingClientRect().width / 80;
    const x = screen.offsetLeft + (column - 0.5) * cell;
    if (x < pan.scrollLeft || x > pan.scrollLeft + pan.clientWidth) pan.scrollLeft = x - pan.clientWidth / 2;
  }, [column]);
  const b = await screenBox(page);
  return { x: b.left + (column - 0.5) * b.cellWidth, y: b.top + (row - 0.5) * b.rowHeight };
}

// Pixels of a PNG, decoded by the browser in the page given: the colours
// at points (device pixels), or all of them.
function pixels(page, png, points) {
  return page.evaluate(async ([b64, points]) => {
    const bytes = Uint8Array.from(atob(b64), c => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: "image/png" }));
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const g = canvas.getContext("2d");
    g.drawImage(bitmap, 0, 0);
    const data = g.getImageData(0, 0, bitmap.width, bitmap.height).data;
    const at = (x, y) => { const i = (y * bitmap.width + x) * 4; return [data[i], data[i + 1], data[i + 2]]; };
    if (points) return points.map(([x, y]) => at(Math.round(x), Math.round(y)));
    const all = [];
    for (let y = 0; y < bitmap.height; y++) { const row = []; for (let x = 0; x < bitmap.width; x++) row.push(at(x, y)); all.push(row); }
    return { width: bitmap.width, height: bitmap.height, all };
  }, [png.toString("base64"), points || null]);
}

const rgbOf = css => css.match(/\d+/g).slice(0, 3).map(Number);
const distance = (a, b) => Math.abs(a[0] - b[0]) + Math.abs(a[1] - b[1]) + Math.abs(a[2] - b[2]);

// Where two rows of the double vertical line meet: along each of its
// strokes, no pixel from the middle of the upper row to the middle of the
// lower one may be nearer the background than the stroke.
async function checkBoxJoint(page, name) {
  await openPage(page, "box");
  await waitForViewer(page);
  const b = await screenBox(page);
  const colours = await page.evaluate(() => {
    const span = document.querySelector("#screen > div:nth-child(3) > span");
    return [getComputedStyle(span).color, getComputedStyle(span).backgroundColor];
  });
  const [ink, background] = colours.map(rgbOf);
  const png = await page.screenshot({ clip: { x: b.left, y: b.top + 2 * b.rowHeight, width: b.cellWidth, height: 2 * b.rowHeight } });
  const { width, height, all } = await pixels(page, png);
  const inkish = p => distance(p, ink) < distance(p, background);
  const strokes = [];
  for (let x = 0; x < width; x++) if (inkish(all[Math.floor(height / 4)][x])) strokes.push(x);
  check(strokes.length >= 2, `${name}: the strokes of \u2551 not found (${strokes.length} columns of ink)`);
  const gaps = [];
  for (const x of strokes) {
    for (let y = Math.floor(height / 4); y <= Math.ceil(3 * height / 4) && y < height; y++) {
      if (!inkish(all[y][x])) gaps.push(`${x},${y}`);
    }
  }
  check(gaps.length === 0, `${name}: background between two rows of \u2551 at ${gaps.slice(0, 5).join(" ")} (of ${width}x${height} pixels)`);
}

let failures = 0, passes = 0;

// A button of the page tapped, or a failure where the page has none.
async function tapButton(page, selector, name) {
  try {
    await page.tap(selector, { timeout: 2000 });
  } catch (e) {
    check(false, `${name}: no button ${selector}`);
  }
}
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

// A phone, upright or on its side: the layout, taps, swipes, Find through
// the hidden input, a print to file through the answer buttons, the box
// lines at three device pixels a CSS pixel, and the manifest.
async function phone(browser, viewport, requests) {
  const upright = viewport.height > viewport.width;
  const name = upright ? "phone upright" : "phone on its side";
  const context = await browser.newContext({ viewport, isMobile: true, hasTouch: true, deviceScaleFactor: 3,
    colorScheme: "dark", offline: true, acceptDownloads: true });
  context.on("request", r => requests.push(r.url()));
  const page = await context.newPage();
  page.on("pageerror", e => { failures++; console.log(`FAIL: ${name}: page error: ${e.message}`); });
  const touch = await context.newCDPSession(page);
  const open = async () => {
    await openPage(page, "tour");
    await waitForViewer(page);
  };

  // Readable, everything in view or a pan away, no room left over.
  await open();
  const layout = await page.evaluate(() => {
    const box = e => (e || document.body).getBoundingClientRect().toJSON();
    const pan = document.getElementById("pan") || document.body;
    return {
      font: parseFloat(getComputedStyle(document.getElementById("screen")).fontSize),
      screen: box(document.getElementById("screen")), bar: box(document.getElementById("bar")),
      pan: box(pan), panWidth: pan.scrollWidth, pageWidth: document.documentElement.scrollWidth,
      pageHeight: document.documentElement.scrollHeight,
      background: getComputedStyle(document.body).backgroundColor,
      viewport: document.querySelector("meta[name=viewport]").content,
    };
  });
  const { width: vw, height: vh } = viewport;
  if (upright) check(layout.font >= 12, `${name}: the grid's font is ${layout.font}px`);
  check(!/user-scalable\s*=\s*(no|0)|maximum-scale/.test(layout.viewport), `${name}: the page stops zooming: ${layout.viewport}`);
  check(layout.screen.top >= 0 && layout.screen.bottom <= vh, `${name}: rows 1-25 lie at ${layout.screen.top}..${layout.screen.bottom}, the page is ${vh} high`);
  check(layout.bar.left >= 0 && layout.bar.right <= vw && layout.bar.top >= 0 && layout.bar.bottom <= vh,
    `${name}: the bar lies at ${JSON.stringify(layout.bar)}`);
  check(layout.bar.top >= layout.screen.bottom || layout.bar.left >= layout.screen.right, `${name}: the bar covers the screen`);
  check(layout.pageWidth <= vw && layout.pageHeight <= vh, `${name}: the page itself scrolls (${layout.pageWidth}x${layout.pageHeight})`);
  check(layout.screen.left >= 0 && (layout.screen.right <= vw || layout.panWidth + 1 >= layout.screen.width),
    `${name}: columns beyond ${vw}px cannot be panned to`);
  // The screen or the bar reaches every edge but the padding.
  const spare = upright ? vh - (layout.bar.bottom - layout.screen.top) : vw - (layout.bar.right - layout.screen.left);
  check(spare <= 16, `${name}: ${spare}px of the page left empty`);
  check(rgbOf(layout.background).every(v => v < 64), `${name}: a dark system look leaves the page ${layout.background}`);
  // The screenshot shows the screen where its box says: row 1's and row
  // 25's colours inside it, the page's outside.
  const shot = await page.screenshot();
  const cellColour = row => page.evaluate(row => getComputedStyle(document.querySelector(`#screen > div:nth-child(${row}) > span`)).backgroundColor, row);
  const inside = [[layout.screen.left + 2, layout.screen.top + 1], [layout.screen.left + 2, layout.screen.bottom - 1]];
  const got = await pixels(page, shot, inside.map(([x, y]) => [x * 3, y * 3]));
  const want = [rgbOf(await cellColour(1)), rgbOf(await cellColour(25))];
  check(distance(got[0], want[0]) <= 6 && distance(got[1], want[1]) <= 6,
    `${name}: the screenshot shows ${JSON.stringify(got)} at the corners of rows 1 and 25, not ${JSON.stringify(want)}`);
  // Beyond the focus ring.
  if (layout.screen.top >= 6) {
    const [outside] = await pixels(page, shot, [[(layout.screen.left + 20) * 3, (layout.screen.top - 4) * 3]]);
    check(distance(outside, rgbOf(layout.background)) <= 6, `${name}: the screenshot shows ${outside} above the screen`);
  }
  if (layout.screen.right > vw) {
    await page.evaluate(() => { const pan = document.getElementById("pan") || document.body; pan.scrollLeft = pan.scrollWidth; });
    const right = (await screenBox(page)).left + layout.screen.width;
    check(right <= vw + 1, `${name}: panned to its end, the screen still ends at ${right}px`);
    await page.evaluate(() => { (document.getElementById("pan") || document.body).scrollLeft = 0; });
  }

  if (upright) {
    // A tap on each menu entry of the tour's menu page is its digit; a tap
    // on plain text, a blank row or the status row changes nothing.
    const taps = [[9, 9, "1"], [10, 9, "2"], [11, 9, "3"], [12, 9, "4"], [13, 9, "5"], [14, 9, "6"], [15, 9, "7"],
      [16, 9, "8"], [17, 9, "9"], [5, 3, ""], [18, 3, ""], [25, 3, ""]];
    await open();
    for (const [row, column, keys] of taps) {
      await page.keyboard.press("Home");
      await waitForViewer(page);
      const p = await cellPoint(page, row, column);
      await page.touchscreen.tap(p.x, p.y);
      await waitForViewer(page);
      compareGrid(`${name}: a tap on row ${row}`, headless("tour", keys), await readGrid(page));
    }

    // Swipes: a short one is line keys, a long one a page key; at the end
    // a page key moves nothing.
    const rowHeight = (await screenBox(page)).rowHeight;
    const swipe = async (dy, dx = 0) => {
      const b = await screenBox(page);
      const x = 100, y = b.top + b.height / 2 - dy / 2;
      const points = [0, 0.25, 0.5, 0.75, 1].map(f => [{ x: x + dx * f, y: y + dy * f }]);
      await touch.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: points[0] });
      for (const p of points.slice(1)) await touch.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: p });
      await touch.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
      await waitForViewer(page);
    };
    await open();
    const swipes = [
      [-3 * rowHeight, "<Down> <Down> <Down>"],
      [-0.4 * 25 * rowHeight, "<Down> <Down> <Down> <PgDn>"],
      [2 * rowHeight, "<Down> <Down> <Down> <PgDn> <Up> <Up>"],
      [0.4 * 25 * rowHeight, "<Down> <Down> <Down> <PgDn> <Up> <Up> <PgUp>"],
    ];
    for (const [dy, keys] of swipes) {
      await swipe(dy);
      compareGrid(`${name}: a swipe of ${Math.round(dy)}px`, headless("tour", keys), await readGrid(page));
    }
    await page.keyboard.press("End");
    await waitForViewer(page);
    await swipe(-0.6 * 25 * rowHeight);
    compareGrid(`${name}: a long swipe at the end`, headless("tour", "<End>"), await readGrid(page));
    // Sideways, the screen pans and no key is sent.
    await swipe(0, -200);
    compareGrid(`${name}: a sideways swipe`, headless("tour", "<End>"), await readGrid(page));
    check(await page.evaluate(() => (document.getElementById("pan") || document.body).scrollLeft > 0), `${name}: a sideways swipe does not pan`);
  } else {
    // Of two entries on a row, the one under the finger.
    const row = headless("tour", "<Alt-1>").rows.findIndex(r => r.includes("Back to the main menu")) + 1;
    await open();
    for (const [column, keys] of [[6, "<Alt-1> 1"], [45, "<Alt-1> 2"]]) {
      await page.keyboard.press("Alt+Digit1");
      await waitForViewer(page);
      const p = await cellPoint(page, row, column);
      await page.touchscreen.tap(p.x, p.y);
      await waitForViewer(page);
      compareGrid(`${name}: a tap on row ${row} column ${column}`, headless("tour", keys), await readGrid(page));
    }
  }

  // On the side, the same page behaves the same; upright is enough for
  // the rest.
  if (upright) {
    // Find: the hidden input takes the focus, and the phone's keyboard types
    // into it, with real key events or as an input method's text.
    const find = async () => {
      await open();
      await tapButton(page, "#command-keys >> text=Find", name);
      await waitForViewer(page);
    };
    await find();
    const field = await page.evaluate(() => {
      const e = document.activeElement;
      return { id: e.id, inputmode: e.inputMode, autocomplete: e.autocomplete, autocorrect: e.getAttribute("autocorrect"),
        autocapitalize: e.autocapitalize, spellcheck: e.spellcheck };
    });
    check(field.id === "field-input" && field.inputmode === "text" && field.autocomplete === "off" &&
      field.autocorrect === "off" && field.autocapitalize === "none" && !field.spellcheck,
      `${name}: while Find's field is edited the focus is on ${JSON.stringify(field)}`);
    await page.keyboard.type("print");
    await page.keyboard.press("Enter");
    await waitForViewer(page);
    compareGrid(`${name}: Find typed on the phone`, headless("tour", "f p r i n t <Enter>"), await readGrid(page));
    check(await page.evaluate(() => document.activeElement.id !== "field-input"), `${name}: the input keeps the focus after Find`);
    await find();
    await touch.send("Input.imeSetComposition", { text: "prx", selectionStart: 3, selectionEnd: 3 });
    await touch.send("Input.imeSetComposition", { text: "pr", selectionStart: 2, selectionEnd: 2 });
    await touch.send("Input.insertText", { text: "print" });
    await waitForViewer(page);
    await page.keyboard.press("Enter");
    await waitForViewer(page);
    compareGrid(`${name}: Find composed by an input method`, headless("tour", "f p r i n t <Enter>"), await readGrid(page));

    // A print to file through the answer buttons: the download is named as
    // typed, as text, with the bytes of the native job's file.
    await open();
    const download = page.waitForEvent("download", { timeout: 5000 }).catch(() => null);
    await tapButton(page, "#print-key", name);
    for (const answer of ["F", "W", "Yes"]) {
      await waitForViewer(page);
      // The question is read on row 25 and, beyond the view, in the bar.
      const seen = await inView(page);
      const row25 = (await readGrid(page))[24].map(c => c[0]).join("");
      const question = row25.trimEnd(), echoAt = seen.echo ? row25.indexOf(seen.echo) : -1;
      const hidden = [...question].map((_, i) => i + 1).filter(c => seen.rows[1] < 25 ||
        (c < seen.columns[0] || c > seen.columns[1]) && (echoAt < 0 || c <= echoAt || c > echoAt + seen.echo.length));
      check(hidden.length === 0, `${name}: columns ${hidden.join(",")} of the question "${question}" out of view`);
      await tapButton(page, `#answer-keys >> text="${answer}"`, name);
    }
    await waitForViewer(page);
    check(await page.evaluate(() => document.activeElement.id === "field-input"), `${name}: the file name's field has no focus`);
    await page.keyboard.press("Enter");
    const d = await download;
    check(d !== null, `${name}: no download`);
    if (d) {
      const dir = reference({ doc: "tour", keys: "p f w y <Enter>" }).dir;
      const native = fs.readFileSync(path.join(dir, "OUTFILE"));
      check(d.suggestedFilename() === "OUTFILE.txt", `${name}: the download is named ${d.suggestedFilename()}`);
      check(native.length > 0 && Buffer.compare(native, fs.readFileSync(await d.path())) === 0, `${name}: the download's bytes differ`);
    }

    // Installable: a manifest with the document's name and two icons, all
    // inline; from file:// the only thing missing is a secure origin.
    const manifest = await touch.send("Page.getAppManifest");
    const parsed = JSON.parse(manifest.data || "{}");
    check(manifest.errors.length === 0, `${name}: manifest errors ${JSON.stringify(manifest.errors)}`);
    check(parsed.name === "A Guided Tour of the pellix Viewer" && parsed.display === "fullscreen" &&
      (parsed.icons || []).length === 2 && parsed.icons.every(i => i.src.startsWith("data:image/png;base64,")),
      `${name}: manifest ${JSON.stringify(parsed).slice(0, 200)}`);
    const installability = await touch.send("Page.getInstallabilityErrors");
    const blocking = installability.installabilityErrors.map(e => e.errorId)
      .filter(id => id !== "not-from-secure-origin" && id !== "in-incognito");
    check(blocking.length === 0, `${name}: not installable: ${blocking.join(", ")}`);

    await checkBoxJoint(page, name);
  }
  await context.close();
}

// Phones and a tablet in one tab, their sizes set through the DevTools
// protocol (three device pixels a CSS pixel, touch): the font, what is in
// view and the keys' size; the browser's zoom at 150%, as the page opens at
// it and as it changes while open; then, upright, the view following Find's
// match, the help panel, Back and reload to the place, and Esc from the bar.
const devices = [
  // name, viewport, safe areas, the height a phone's keyboard leaves, the
  // least font, and the columns in view (rows: all 25, or ending with 25)
  { name: "upright 390x844", width: 390, height: 844, font: 14, columns: [1, 40] },
  { name: "upright 360x800", width: 360, height: 800, font: 14, columns: [1, 40] },
  { name: "upright with a notch", width: 390, height: 844, safe: { top: 47, bottom: 34 }, font: 14, columns: [1, 40] },
  { name: "on its side 844x390", width: 844, height: 390, font: 12, columns: [1, 80] },
  { name: "on its side with a notch", width: 844, height: 390, safe: { left: 59, right: 59, bottom: 21 }, font: 12, columns: [1, 80] },
  { name: "tablet 768x1024", width: 768, height: 1024, font: 12, columns: [1, 80] },
  { name: "upright, the keyboard open", width: 390, height: 844, keyboard: 450, font: 14, columns: [1, 40] },
  { name: "on its side, the keyboard open", width: 844, height: 390, keyboard: 190, font: 12, columns: [1, 80] },
];

async function devicesAndPlaces(browser, requests) {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true,
    deviceScaleFactor: 3, colorScheme: "dark", offline: true });
  context.on("request", r => requests.push(r.url()));
  const page = await context.newPage();
  page.on("pageerror", e => { failures++; console.log(`FAIL: devices: page error: ${e.message}`); });
  const cdp = await context.newCDPSession(page);
  const device = (width, height, scale = 3) => cdp.send("Emulation.setDeviceMetricsOverride",
    { width: Math.round(width), height: Math.round(height), deviceScaleFactor: scale, mobile: true });
  const safe = insets => cdp.send("Emulation.setSafeAreaInsetsOverride",
    { insets: Object.assign({ top: 0, left: 0, bottom: 0, right: 0 }, insets) });
  await openPage(page, "tour");
  await waitForViewer(page);

  const fonts = {};
  for (const d of devices) {
    await device(d.width, d.height);
    await safe(d.safe);
    if (d.keyboard) {
      await tapButton(page, "#command-keys >> text=Find", d.name);
      await waitForViewer(page);
      await device(d.width, d.keyboard);
    }
    const v = await inView(page);
    const s = Object.assign({ top: 0, left: 0, bottom: 0, right: 0 }, d.safe);
    const h = d.keyboard || d.height;
    check(v.font >= d.font, `${d.name}: the font is ${v.font}px`);
    check(v.columns[0] <= d.columns[0] && v.columns[1] >= d.columns[1] && (d.columns[1] === 80 || v.columns[1] - v.columns[0] < 40 + 8),
      `${d.name}: columns ${v.columns.join("-")} in view`);
    check(d.keyboard ? v.rows[1] === 25 : v.rows[0] === 1 && v.rows[1] === 25, `${d.name}: rows ${v.rows.join("-")} in view`);
    check(v.pan.left >= s.left && v.pan.right <= d.width - s.right + 0.5 && v.pan.top >= s.top && v.pan.bottom <= h - s.bottom + 0.5 &&
      v.bar.left >= s.left && v.bar.right <= d.width - s.right + 0.5 && v.bar.bottom <= h - s.bottom + 0.5,
      `${d.name}: the screen at ${JSON.stringify(v.pan)}, the bar at ${JSON.stringify(v.bar)}`);
    check(v.bar.top >= v.pan.bottom - 0.5 || v.bar.left >= v.pan.right - 0.5, `${d.name}: the bar covers the screen`);
    check(v.smallKeys.length === 0, `${d.name}: keys of ${v.smallKeys.join(", ")} px`);
    if (d.keyboard) {
      // The field's cursor, after "Find: ", in view too.
      check(v.columns[0] <= 7 && v.columns[1] >= 7, `${d.name}: the field's cursor out of view`);
      await page.keyboard.press("Escape");
      await waitForViewer(page);
    } else if (!d.safe) {
      fonts[d.name] = v.font;
    }
  }
  await safe({});

  // Zoom: the text comes out larger than at 100%, whether the page opened at
  // 150% (it cannot tell a zoom from a denser screen: the font's floor) or
  // was zoomed while open.
  for (const [name, font] of Object.entries(fonts)) {
    const d = devices.find(e => e.name === name);
    await device(d.width, d.height);
    await page.reload();
    await waitForViewer(page);
    await device(d.width / 1.5, d.height / 1.5, 4.5);
    const zoomedOpen = (await inView(page)).font;
    await page.reload();
    await waitForViewer(page);
    const openedZoomed = (await inView(page)).font;
    check(zoomedOpen * 1.5 > font && openedZoomed * 1.5 > font,
      `${name}: at 150% the font is ${zoomedOpen}px zoomed while open, ${openedZoomed}px opened so, at 100% ${font}px`);
  }

  // Upright, the view follows Find's match into either half, on Find and on
  // Repeat; the highlighted cells must lie in the view.
  await device(390, 844);
  await openPage(page, "tour");
  await waitForViewer(page);
  const matchInView = async (what, keys) => {
    const box = await page.evaluate(() => {
      const lit = [...document.querySelectorAll("#screen .f10.b1")].map(e => e.getBoundingClientRect());
      return lit.length ? { left: Math.min(...lit.map(r => r.left)), right: Math.max(...lit.map(r => r.right)) } : null;
    });
    const v = await inView(page);
    compareGrid(`upright: ${what}`, headless("tour", keys), await readGrid(page));
    check(box && box.left >= v.pan.left - 0.5 && box.right <= v.pan.right + 0.5,
      `upright: ${what}: the match at ${JSON.stringify(box)}, the view ${v.pan.left}..${v.pan.right}`);
  };
  for (const key of ["f", ..."lantern", "Enter"]) await page.keyboard.press(key);
  await waitForViewer(page);
  await matchInView("Find in the left half", "f l a n t e r n <Enter>");
  await tapButton(page, "#half-key", "upright");
  check((await inView(page)).columns[0] === 41, "upright: the half key does not show columns 41-80");
  await page.keyboard.press("r");
  await waitForViewer(page);
  await matchInView("Repeat back to the left half", "f l a n t e r n <Enter> r");
  for (const key of ["f", ..."spooler", "Enter"]) await page.keyboard.press(key);
  await waitForViewer(page);
  await matchInView("Find in the right half", "f l a n t e r n <Enter> r f s p o o l e r <Enter>");

  // The help panel in view whole; a tap closes it.
  await openPage(page, "tour");
  await waitForViewer(page);
  await page.keyboard.press("F1");
  await waitForViewer(page);
  const help = headless("tour", "<F1>");
  const v = await inView(page);
  const outside = [];
  for (let r = 3; r <= 22; r++) {
    const text = [...help.rows[r - 1]];
    for (let c = 15; c <= 64; c++) if (text[c - 1] !== " " && (c < v.columns[0] || c > v.columns[1] || r < v.rows[0] || r > v.rows[1])) outside.push(`${r}:${c}`);
  }
  check(outside.length === 0, `upright: the help panel's text out of view at ${outside.slice(0, 5).join(" ")} (view ${v.columns.join("-")})`);
  const p = await cellPoint(page, 10, 30);
  await page.touchscreen.tap(p.x, p.y);
  await waitForViewer(page);
  compareGrid("upright: a tap closes the help panel", headless("tour", "<F1> <Esc>"), await readGrid(page));

  // Back returns to the place before an entry was followed; a reload keeps
  // the place; Forward goes to it again.
  await openPage(page, "tour");
  await waitForViewer(page);
  for (const key of ["ArrowDown", "ArrowDown", "ArrowDown", "2"]) {
    await page.keyboard.press(key);
    await waitForViewer(page);
  }
  compareGrid("upright: entry 2 followed", headless("tour", "<Down> <Down> <Down> 2"), await readGrid(page));
  const settle = async () => { await page.waitForTimeout(50); await waitForViewer(page); };
  for (const [step, go, keys] of [["Back", () => page.goBack(), "<Down> <Down> <Down>"], ["a reload", () => page.reload(), "<Down> <Down> <Down>"],
    ["Forward", () => page.goForward(), "<Down> <Down> <Down> 2"]]) {
    await go();
    await settle();
    compareGrid(`upright: after ${step}`, headless("tour", keys), await readGrid(page));
  }

  // Esc from the bar asks first; ended, a tap starts again at the place.
  await tapButton(page, "#esc-key", "upright");
  await waitForViewer(page);
  check(await page.evaluate(() => window.pellix.state() === "waiting"), "upright: one Esc from the bar ends the viewer");
  await tapButton(page, "#esc-key", "upright");
  await page.waitForFunction(() => window.pellix.state() === "ended");
  const p2 = await cellPoint(page, 10, 10);
  await page.touchscreen.tap(p2.x, p2.y);
  await settle();
  compareGrid("upright: started again after the end", headless("tour", "<Down> <Down> <Down> 2"), await readGrid(page));

  // The theme colour is the page's own in the system's look.
  const theme = await page.evaluate(() => [...document.querySelectorAll("meta[name=theme-color]")]
    .filter(m => matchMedia(m.media || "all").matches).map(m => m.content));
  check(theme.length === 1 && theme[0] === "#000000", `dark: the theme colour is ${theme.join(", ")}`);
  await context.close();
}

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
    // Print is offered where the document allows it: the tour, not the manual.
    const printKey = await page.evaluate(() => { const k = document.getElementById("print-key"); return k && !k.hidden; });
    check(cells.ended || printKey === (c.doc === "tour"), `${c.name}: the Print key is ${printKey ? "offered" : "not offered"}`);
    if (download) {
      const d = await download;
      const native = fs.readFileSync(path.join(dir, c.file));
      const got = fs.readFileSync(await d.path());
      check(d.suggestedFilename() === (c.download || c.file), `${c.name}: download named ${d.suggestedFilename()}`);
      check(native.length > 0 && Buffer.compare(native, got) === 0,
        `${c.name}: the download (${got.length} bytes) differs from the native job's file (${native.length} bytes)`);
    }
  }

  // One command for every target: the page pellix build --target all
  // makes shows the first screen of the Linux viewer made beside it.
  const all = path.join(work, "all");
  fs.mkdirSync(all);
  execFileSync(path.join(buildDir, "pellix"), ["build", "--target", "all", documents.tour, "-o", all],
    { stdio: "pipe" });
  const fromLinux = path.join(work, "from-linux.txt");
  execFileSync(path.join(buildDir, "pellix"), ["extract", path.join(all, "tour-linux-x86_64"), "-o", fromLinux]);
  const linuxScreen = JSON.parse(execFileSync(path.join(buildDir, "tests/web-reference"), [fromLinux, ""],
    { cwd: work, encoding: "utf8" }));
  await page.goto("about:blank");
  await page.goto("file://" + path.join(all, "tour-web.html"));
  await waitForViewer(page);
  compareGrid("build --target all: the page's first screen", linuxScreen, await readGrid(page));

  // The printer: the job's text in the print view, its pages at the form
  // feeds, no printer codes, and the dialog opened once.
  await openPage(page, "tour");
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
  await openPage(page, "tour");
  await waitForViewer(page);
  await page.keyboard.press("PageDown");
  await waitForViewer(page);
  check(JSON.stringify(afterButton) === JSON.stringify(await readGrid(page)), "the PgDn button is PgDn");

  // A burst of key events in one task, more than the engine's queue holds:
  // the viewer acts on every one, in order.
  await openPage(page, "tour");
  await waitForViewer(page);
  await page.evaluate(() => {
    for (let i = 0; i < 100; i++) {
      document.dispatchEvent(new KeyboardEvent("keydown", { key: "ArrowDown", code: "ArrowDown", bubbles: true }));
    }
  });
  await waitForViewer(page);
  compareGrid("100 Downs in one task", headless("tour", "<Down> ".repeat(100).trim()), await readGrid(page));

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
      await openPage(page, "tour");
      await waitForViewer(page);
      await page.evaluate(() => {
        window.keyLog = [];
        document.addEventListener("keydown", e => window.keyLog.push(window.pellix.keyCode(e)), true);
      });
    }
  }

  // A click without movement is a tap; a drag follows nothing and the page
  // leaves its selecting to the browser. (Whether chromium then selects
  // depends on where in a DejaVu Sans Mono line the drag starts, in any
  // page: that is checked as the events the page lets through.)
  await openPage(page, "tour");
  await waitForViewer(page);
  let at = await cellPoint(page, 9, 9);
  await page.mouse.click(at.x, at.y);
  await waitForViewer(page);
  compareGrid("a click on menu entry 1", headless("tour", "1"), await readGrid(page));
  await openPage(page, "tour");
  await waitForViewer(page);
  await page.evaluate(() => {
    window.dragEvents = [];
    for (const type of ["pointerdown", "mousedown", "selectstart", "mousemove", "pointerup", "mouseup"]) {
      window.addEventListener(type, e => window.dragEvents.push(type + (e.defaultPrevented ? " prevented" : "")));
    }
  });
  at = await cellPoint(page, 9, 9);
  const to = await cellPoint(page, 10, 30);
  await page.mouse.move(at.x, at.y);
  await page.mouse.down();
  await page.mouse.move(to.x, to.y, { steps: 4 });
  await page.mouse.up();
  await waitForViewer(page);
  const dragEvents = await page.evaluate(() => window.dragEvents);
  check(dragEvents.includes("selectstart") && !dragEvents.some(e => e.endsWith("prevented")),
    `a drag over the menu: ${dragEvents.join(", ")}`);
  compareGrid("a drag over menu entry 1", headless("tour", ""), await readGrid(page));

  // The wheel: lines, a row of travel a line.
  await openPage(page, "tour");
  await waitForViewer(page);
  at = await cellPoint(page, 12, 40);
  await page.mouse.move(at.x, at.y);
  await page.mouse.wheel(0, 3 * (await screenBox(page)).rowHeight + 1);
  await page.waitForFunction(() => !/ 23 $/.test(document.querySelector("#screen > div:nth-child(25)").textContent), null,
    { timeout: 2000 }).catch(() => {});
  await waitForViewer(page);
  compareGrid("the wheel three rows down", headless("tour", "<Down> <Down> <Down>"), await readGrid(page));

  await checkBoxJoint(page, "desktop");

  await phone(browser, { width: 390, height: 844 }, requests);
  await phone(browser, { width: 844, height: 390 }, requests);
  await devicesAndPlaces(browser, requests);

  // Everything came from the page itself: no request but the files opened.
  const foreign = requests.filter(u => !u.startsWith("file://") && u !== "about:blank" && !u.startsWith("blob:") &&
    !u.startsWith("data:"));
  check(foreign.length === 0, "requests made: " + foreign.join(", "));
  const opened = requests.filter(u => u.startsWith("file://") && !u.endsWith(".html") && !u.includes(".html#"));
  check(opened.length === 0, "files fetched besides the pages: " + opened.join(", "));

  await browser.close();
  fs.rmSync(work, { recursive: true, force: true });
  console.log(`${passes} passed, ${failures} failed`);
  process.exit(failures === 0 ? 0 : 1);
})().catch(e => { console.log("FAIL: " + e.stack); process.exit(1); });
