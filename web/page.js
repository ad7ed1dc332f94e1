// The page around the engine: the 80x25 grid as rows of text sized to the
// viewport, the part of it in view where it cannot all be read at once,
// keys, buttons, taps and swipes to the engine, a hidden input for a
// phone's keyboard while a field is edited, the place in the browser's
// history, print jobs to a download or the print dialog, and a start again
// after the viewer ends.
"use strict";
(() => {
  const columns = 80, rows = 25;
  const readableFont = 12;  // CSS px: the least the screen is shown at
  const halfFont = 14;      // CSS px: the least a half line is shown at, upright
  const halfColumns = 40;
  const largestFont = 28;
  // The help panel with its shadow, 0-based columns and rows.
  const panel = { left: 13, right: 63, top: 2, bottom: 22 };
  const viewerEl = document.getElementById("viewer");
  const panEl = document.getElementById("pan");
  const screenEl = document.getElementById("screen");
  const barEl = document.getElementById("bar");
  const echoEl = document.getElementById("status-echo");
  const endedEl = document.getElementById("ended");
  const hintEl = document.getElementById("turn-hint");
  const liveEl = document.getElementById("status-live");
  const printEl = document.getElementById("print-job");
  const fieldEl = document.getElementById("field-input");
  const commandKeys = document.getElementById("command-keys");
  const fieldKeys = document.getElementById("field-keys");
  const answerKeys = document.getElementById("answer-keys");
  const picksEl = document.getElementById("picks");
  const picksToggle = document.getElementById("picks-toggle");
  const printKey = document.getElementById("print-key");
  const helpKey = document.getElementById("help-key");
  const halfKey = document.getElementById("half-key");
  const escKey = document.getElementById("esc-key");
  const rowEls = [];
  for (let r = 0; r < rows; r++) rowEls.push(screenEl.appendChild(document.createElement("div")));

  // The engine, once: its wasm is the base64 text of one element.
  const wasm = (() => {
    const text = document.getElementById("pellix-engine").textContent.trim();
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return bytes;
  })();

  // What the engine reads keys for (the console's KeyWait).
  const Wait = { any: 0, command: 1, field: 2, answer: 3 };

  let engine = null;   // the running engine's module, once it is ready
  let module = null;   // the same, from its start: it calls in before it is ready
  let running = false;
  let cursorRow = -1;  // the row that shows the cursor
  let liveTimer = 0;
  let titled = false;
  let firstShow = 0, lastShow = 0;  // when the grid was first and last brought up to date
  let wait = Wait.any, answers = "";
  let helpOpen = false;
  const last = { glyphs: new Uint16Array(columns * rows), attrs: new Uint8Array(columns * rows), bright: true, cursor: -1 };

  function classOf(attr, bright) {
    const bg = (attr >> 4) & (bright ? 15 : 7);
    return "f" + (attr & 15) + " b" + bg + (!bright && attr & 0x80 ? " k" : "");
  }

  // Cells from..to of a row as runs of one attribute; the cursor's cell a
  // run of its own.
  function runsOf(r, from, to, cursor) {
    const spans = [];
    const start = r * columns;
    for (let c = from; c < to;) {
      const a = last.attrs[start + c];
      let end = c + 1;
      const atCursor = start + c === cursor;
      if (!atCursor) {
        while (end < to && last.attrs[start + end] === a && start + end !== cursor) end++;
      }
      const span = document.createElement("span");
      span.className = classOf(a, last.bright) + (atCursor ? " cursor" : "");
      span.textContent = String.fromCharCode.apply(null, last.glyphs.subarray(start + c, start + end));
      spans.push(span);
      c = end;
    }
    return spans;
  }

  function paintRow(r) {
    rowEls[r].replaceChildren(...runsOf(r, 0, columns, last.cursor));
  }

  function rowText(r) {
    return String.fromCharCode.apply(null, last.glyphs.subarray(r * columns, (r + 1) * columns));
  }

  // Row 25 carries the viewer's messages: a screen reader hears it once it
  // has settled.
  function announceStatus() {
    clearTimeout(liveTimer);
    liveTimer = setTimeout(() => { liveEl.textContent = rowText(rows - 1).replace(/\s+/g, " ").trim(); }, 300);
  }

  function wakeEngine() {
    const wake = page.wake;
    page.wake = null;
    if (wake) wake();
  }

  // --- the screen's size --------------------------------------------------

  // The font's advance and line box for a font of 1px, and how far the ink
  // of "║" reaches above and below the baseline, measured once.
  let metrics = null;
  function measureFont() {
    const probe = document.createElement("span");
    probe.style.cssText = "position:absolute;visibility:hidden;font-size:100px;line-height:normal;white-space:pre";
    probe.textContent = "\u2551".repeat(columns);
    screenEl.appendChild(probe);
    const box = probe.getBoundingClientRect();
    probe.remove();
    const family = getComputedStyle(screenEl).fontFamily;
    const g = document.createElement("canvas").getContext("2d");
    g.font = `1000px ${family}`;
    const ink = g.measureText("\u2551");
    return { advance: box.width / columns / 100, line: box.height / 100, family,
      inkAscent: ink.actualBoundingBoxAscent / 1000, inkDescent: ink.actualBoundingBoxDescent / 1000 };
  }

  // The rows' height for a font size: the line box centres the glyphs in a
  // row, so a row may be no taller than lets the ink of "║" pass both its
  // edges by a device pixel; then the strokes of one row reach the next.
  // In whole CSS pixels that are whole device pixels too (even ones at
  // 150%), since row edges between device pixels show as seams. A font
  // whose line glyphs do not fill its line box gets its own line box.
  function rowHeight(font) {
    const probe = document.createElement("div");
    probe.style.cssText = `position:absolute;visibility:hidden;font:${font}px ${metrics.family};line-height:normal;white-space:pre`;
    const mark = document.createElement("span");
    mark.style.cssText = "display:inline-block;width:1px;height:0";
    probe.append("\u2551", mark);
    document.body.appendChild(probe);
    const line = probe.getBoundingClientRect().height;
    const ascent = mark.getBoundingClientRect().bottom - probe.getBoundingClientRect().top;
    probe.remove();
    const dpr = window.devicePixelRatio || 1;
    const reach = Math.min(2 * (ascent + metrics.inkDescent * font) - line, line + 2 * (metrics.inkAscent * font - ascent));
    const most = Math.floor(reach - 1 / dpr);
    if (most < 0.9 * line) return Math.round(line);
    for (let h = most; h > most - 4 && h > 1; h--) {
      if (Number.isInteger(h * dpr)) return h;
    }
    return most;
  }

  // The largest font that shows the whole screen in the room the pan has.
  function fitting(width, height) {
    return Math.min(width / (columns * metrics.advance), height / (rows * metrics.line));
  }

  // What fit() chose: the whole screen, or a part of it (columns and rows
  // in view) that the page moves over the screen; and where it is now, as
  // the first column and row in view (0-based).
  const layout = { part: false, columns, rows, cell: 0, row: 0 };
  const view = { column: 0, row: 0 };
  let readingColumn = 0;  // where the reader, or a Find match, put the view

  // Local storage may be refused (a page from file:// in some browsers).
  function stored(key, value) {
    try {
      if (value !== undefined) localStorage.setItem(key, value);
      return localStorage.getItem(key);
    } catch (e) {
      return null;
    }
  }
  const hintKey = "pellix-turn-hint";

  // Where the whole screen fits at a readable size, beside or below the bar,
  // it is shown whole, the larger of the two. Otherwise a part is shown:
  // upright, about half a line (40 columns) at no less than 14 px, all 25
  // rows where they fit, the bar below taking the rest of the height; on
  // its side with little height (a phone's keyboard open), all 80 columns
  // at 12 px and the rows that fit. The bar yields first: where the rows do
  // not fit, it becomes one row of keys that scrolls sideways. While the
  // help panel is open the part is as wide as the panel, at 12 px or more.
  // The bar is measured with its command keys, the largest set it shows,
  // and keeps that room whatever it shows: the screen does not change size
  // while a field is edited or a question asked.
  function fit() {
    if (!metrics) metrics = measureFont();
    viewerEl.classList.remove("fitted", "part", "yielding");
    panEl.style.width = panEl.style.height = "";
    barEl.style.minWidth = barEl.style.minHeight = "";
    const shown = [commandKeys, fieldKeys, answerKeys, picksEl, halfKey, echoEl, hintEl].map(e => e.hidden);
    commandKeys.hidden = false;
    fieldKeys.hidden = answerKeys.hidden = picksEl.hidden = halfKey.hidden = echoEl.hidden = hintEl.hidden = true;
    const measure = arrangement => {
      viewerEl.classList.toggle("beside", arrangement === "beside");
      return { arrangement, width: panEl.clientWidth, height: panEl.clientHeight };
    };
    const tries = ["below", "beside"].map(measure);
    for (const t of tries) t.whole = fitting(t.width, t.height);
    const best = tries[0].whole >= tries[1].whole ? tries[0] : tries[1];
    const upright = viewerEl.clientWidth < viewerEl.clientHeight;
    // Zoomed in since the page opened, the font keeps at least the size it
    // had at the page's first zoom: the zoom enlarges it as it would any
    // page's text.
    const zoomed = devicePixelRatio > zoom.dpr * 1.01;
    const least = Math.max(readableFont, zoomed ? zoom.font : 0);
    let choice = best, font = best.whole;
    const part = font < least;
    if (part) {
      viewerEl.classList.add("part");
      halfKey.hidden = false;
      const arrangement = upright || tries[1].width < columns * metrics.advance * least ? "below" : "beside";
      echoEl.hidden = arrangement !== "below";
      hintEl.hidden = !upright || stored(hintKey) === "done";
      choice = measure(arrangement);
      font = !upright ? least : Math.max(halfFont, least, Math.min(choice.width / (halfColumns * metrics.advance),
        choice.height / (rows * metrics.line)));
      if (helpOpen) font = Math.max(readableFont, Math.min(font, choice.width / ((panel.right - panel.left + 1) * metrics.advance)));
      font = Math.floor(Math.min(font, largestFont) * 4) / 4;
      if (rows * rowHeight(font) > choice.height) {
        viewerEl.classList.add("yielding");
        hintEl.hidden = true;
        choice = measure(arrangement);
      }
    } else {
      viewerEl.classList.toggle("beside", choice.arrangement === "beside");
      // Rows come out no taller than the line box: grow the font in quarter
      // pixels while its rows and columns still fit.
      font = Math.floor(Math.min(font, largestFont) * 4) / 4;
      for (let next = font + 0.25; next <= largestFont; next += 0.25) {
        if (rows * rowHeight(next) > choice.height || columns * metrics.advance * next > choice.width) break;
        font = next;
      }
    }
    if (Math.abs(devicePixelRatio / zoom.dpr - 1) < 0.01 && !helpOpen) zoom.font = font;
    const row = rowHeight(font);
    viewerEl.style.setProperty("--font", font + "px");
    viewerEl.style.setProperty("--row", row + "px");
    if (choice.arrangement === "beside") barEl.style.minWidth = barEl.offsetWidth + "px";
    else if (!part) barEl.style.minHeight = barEl.offsetHeight + "px";
    const partShown = [halfKey.hidden, echoEl.hidden, hintEl.hidden];
    [commandKeys.hidden, fieldKeys.hidden, answerKeys.hidden, picksEl.hidden] = shown;
    [halfKey.hidden, echoEl.hidden, hintEl.hidden] = partShown;
    const cell = metrics.advance * font;
    Object.assign(layout, { part, cell, row,
      columns: part ? Math.min(columns, Math.floor(choice.width / cell + 0.01)) : columns,
      rows: part ? Math.max(1, Math.min(rows, Math.floor(choice.height / row))) : rows });
    halfKey.hidden = layout.columns >= columns;
    panEl.style.width = part || choice.arrangement === "beside" ? layout.columns * cell + "px" : "";
    panEl.style.height = part ? layout.rows * row + "px" : "";
    echoEl.style.width = panEl.style.width;
    viewerEl.classList.add("fitted");
    // Turned on its side, the reader has seen what the hint says.
    if (!part && !upright && stored(hintKey) === null && wasUpright) stored(hintKey, "done");
    wasUpright = part && upright;
    placeView();
  }
  let wasUpright = false;
  // The device pixels a CSS pixel when the page opened, and the font last
  // chosen at that zoom.
  const zoom = { dpr: devicePixelRatio, font: 0 };

  // Where the part in view may stand: the left and the right half, or as
  // many evenly spaced stops as a narrower part needs; never between.
  function stops() {
    if (layout.columns >= columns) return [0];
    const n = Math.ceil(columns / layout.columns);
    return Array.from({ length: n }, (_, i) => Math.round(i * (columns - layout.columns) / (n - 1)));
  }

  // The stop that holds columns first..last (0-based), or else first.
  function stopHolding(first, last) {
    const all = stops();
    return all.find(s => s <= first && last < s + layout.columns) ??
      all.filter(s => s <= first).pop() ?? 0;
  }

  // What the view shows: the help panel while it is open, a field's cursor
  // while it is edited, the start of row 25 for a question (the bar's copy
  // of the row goes on from there), else the column the reader chose or a
  // match moved it to. Rows, where they do not all fit, end with row 25,
  // the status row, which the key loop's fields and questions use.
  function placeView() {
    let column = 0, row = 0;
    if (layout.part) {
      column = readingColumn;
      row = rows - layout.rows;
      if (helpOpen) {
        column = Math.round((panel.left + panel.right + 1 - layout.columns) / 2);
        row = Math.round((panel.top + panel.bottom + 1 - layout.rows) / 2);
      } else if (wait === Wait.field && last.cursor >= 0) {
        const at = last.cursor % columns;
        column = stopHolding(at, Math.min(columns - 1, at + 1));
      } else if (wait === Wait.answer) {
        column = 0;
      }
      column = Math.max(0, Math.min(columns - layout.columns, column));
      row = Math.max(0, Math.min(rows - layout.rows, row));
    }
    view.column = column;
    view.row = row;
    panEl.scrollLeft = column * layout.cell;
    panEl.scrollTop = row * layout.row;
    showEcho();
  }

  // Upright, the bar shows the part of row 25 that is out of view, in the
  // screen's colours: the status row's line number and keys at a glance,
  // and the rest of a question or a message.
  let echoed = "";
  function showEcho() {
    if (echoEl.hidden || !layout.part) return;
    const from = view.column + layout.columns < columns ? columns - layout.columns : 0;
    const key = from + ":" + rowText(rows - 1) + last.attrs.subarray((rows - 1) * columns).join();
    if (key === echoed) return;
    echoed = key;
    echoEl.replaceChildren(...runsOf(rows - 1, from, from + layout.columns, -1));
  }

  // The reader's move to the next stop (+1) or the one before (-1).
  function moveView(step) {
    if (!layout.part || helpOpen) return;
    const all = stops();
    const i = all.reduce((b, s, k) => (Math.abs(s - view.column) < Math.abs(all[b] - view.column) ? k : b), 0);
    readingColumn = all[Math.max(0, Math.min(all.length - 1, i + step))];
    placeView();
  }

  // The cell under a point of the page: [row, column], 1-based, or null.
  function cellAt(x, y) {
    const box = screenEl.getBoundingClientRect();
    const row = Math.floor((y - box.top) / (box.height / rows)) + 1;
    const column = Math.floor((x - box.left) / (box.width / columns)) + 1;
    return row >= 1 && row <= rows && column >= 1 && column <= columns ? [row, column] : null;
  }

  // --- what the bar offers --------------------------------------------------

  // The answers in the order the engine gives them.
  const answerNames = { "\x1b": "Esc", Y: "Yes", N: "No" };
  function showAnswers(set) {
    answerKeys.replaceChildren(...[...set].map(ch => {
      const b = document.createElement("button");
      b.type = "button";
      b.dataset.ext = "0";
      b.dataset.code = String(ch.charCodeAt(0));
      b.textContent = answerNames[ch] || ch;
      return b;
    }));
  }

  // The keys of what the engine waits for: its commands, a field's editing
  // keys (with the input focused for a phone's keyboard), or a question's
  // answers. The picks, once opened, stand in for the command keys.
  function offerKeys(newWait, newAnswers) {
    const changed = newWait !== wait || newAnswers !== answers;
    wait = newWait;
    answers = newAnswers;
    if (!changed) return;
    disarmEsc();
    const editing = wait === Wait.field, asking = wait === Wait.answer;
    commandKeys.hidden = editing || asking;
    fieldKeys.hidden = !editing;
    answerKeys.hidden = !asking;
    if (asking) showAnswers(answers);
    picksEl.hidden = editing || asking || picksToggle.getAttribute("aria-expanded") !== "true";
    if (editing) {
      resetField();
      if (document.activeElement !== fieldEl) fieldEl.focus({ preventScroll: true });
    } else if (document.activeElement === fieldEl) {
      screenEl.focus({ preventScroll: true });
    }
  }

  function showPicks(open) {
    picksToggle.setAttribute("aria-expanded", String(open));
    commandKeys.classList.toggle("picking", open);
    picksEl.hidden = !open || wait === Wait.field || wait === Wait.answer;
  }

  // Esc from the bar ends the viewer only when asked twice: it sits among
  // keys a finger may miss.
  let escArmed = 0;
  function armEsc() {
    escKey.textContent = "End?";
    escKey.setAttribute("aria-label", "Esc: press again to end the viewer");
    escKey.classList.add("asking");
    escArmed = setTimeout(disarmEsc, 4000);
  }
  function disarmEsc() {
    if (!escArmed) return;
    clearTimeout(escArmed);
    escArmed = 0;
    escKey.textContent = "Esc";
    escKey.removeAttribute("aria-label");
    escKey.classList.remove("asking");
  }

  // --- the place in the browser's history -----------------------------------
  // The line on row 2 is kept in the history entry's state, so a reload or
  // a start after the end comes back to it; following an entry, a link or
  // a pick adds an entry, so Back returns to the place before.
  let shownPlace = 0;       // the place of this run's last key loop wait
  let followed = false;     // a key that follows was given since then
  let wantedPlace = 0;      // to go to once the key loop waits
  let keepTimer = 0;
  const savedPlace = () => (history.state && Number.isInteger(history.state.pellixPlace) ? history.state.pellixPlace : 0);

  // Replacing the entry's state is rate limited by browsers: a held key
  // writes once it stops.
  function keepPlace(place, now) {
    clearTimeout(keepTimer);
    keepTimer = 0;
    const write = () => {
      keepTimer = 0;
      if (savedPlace() !== place) history.replaceState({ pellixPlace: place }, "");
    };
    if (now) write();
    else keepTimer = setTimeout(write, 300);
  }

  const follows = (extended, code) => (extended ? code >= 120 && code <= 129 : code >= 49 && code <= 57);

  function goToWanted() {
    if (!wantedPlace || !engine || !page.wake || wait !== Wait.command) return;
    if (engine._pellix_web_go_to(wantedPlace)) wantedPlace = 0;
  }

  // At each wait of the key loop: the place kept or added to the history;
  // a new page shows from its left half, a new match where it stands.
  let matchesSeen = 0;
  function followPlace() {
    const place = module._pellix_web_place();
    if (place !== shownPlace) {
      if (followed && shownPlace && !wantedPlace) {
        keepPlace(shownPlace, true);
        history.pushState({ pellixPlace: place }, "");
      } else if (!wantedPlace) {
        keepPlace(place, false);
      }
      if (Math.abs(place - shownPlace) > 1) readingColumn = 0;
      shownPlace = place;
    }
    followed = false;
    const match = module._pellix_web_match();
    if (match >>> 24 !== matchesSeen) {
      matchesSeen = match >>> 24;
      const first = (match >> 8 & 255) - 1, lastColumn = (match & 255) - 1;
      if (first >= 0) readingColumn = stopHolding(first, lastColumn);
    }
    if (wantedPlace) setTimeout(goToWanted, 0);
  }

  window.addEventListener("popstate", () => {
    const place = savedPlace();
    if (!place || !running) return;
    wantedPlace = place;
    goToWanted();
  });
  window.addEventListener("pagehide", () => { if (keepTimer) keepPlace(shownPlace, true); });

  // --- the page's side of the engine ---------------------------------------

  // Keys the engine's queue had no room for, in order, as [extended, code]:
  // it takes them back as it frees (page.refill).
  let heldKeys = [];
  // A bar key that closed the help panel, to do its own work after.
  let afterHelp = null;

  const page = {
    wake: null,
    // True when keys are still held after the queue filled again.
    refill() {
      while (heldKeys.length > 0) {
        const [extended, code] = heldKeys[0];
        if (engine._pellix_web_code(extended, code) !== 1) return true;
        heldKeys.shift();
      }
      return false;
    },
    dropKeys() {
      heldKeys = [];
    },
    show(glyphs, attrs, changed, bright, cursor, keyWait, keyAnswers) {
      const all = bright !== last.bright;
      last.bright = bright;
      for (let r = 0; r < rows; r++) {
        if (!changed[r] && !all) continue;
        last.glyphs.set(glyphs.subarray(r * columns, (r + 1) * columns), r * columns);
        last.attrs.set(attrs.subarray(r * columns, (r + 1) * columns), r * columns);
      }
      const oldCursorRow = cursorRow;
      last.cursor = cursor;
      cursorRow = cursor < 0 ? -1 : Math.floor(cursor / columns);
      for (let r = 0; r < rows; r++) {
        if (all || changed[r] || r === oldCursorRow || r === cursorRow) paintRow(r);
      }
      if (changed[rows - 1]) announceStatus();
      lastShow = performance.now();
      if (!firstShow) firstShow = lastShow;
      if (!titled) {
        titled = true;
        const title = rowText(0).trim();
        if (title) document.title = title;
        // Icons take a few milliseconds: after the first frame.
        setTimeout(makeInstallable, 100);
      }
      offerKeys(keyWait, keyAnswers);
      const help = keyWait === Wait.any && module._pellix_web_help_open() === 1;
      if (keyWait === Wait.command) {
        followPlace();
        if (afterHelp) {
          const [extended, code] = afterHelp;
          afterHelp = null;
          setTimeout(() => sendCode(extended, code), 0);
        }
      }
      if (help !== helpOpen) {
        helpOpen = help;
        if (layout.part) return fit();
      }
      placeView();
    },
    bell() {
      screenEl.classList.add("bell");
      setTimeout(() => screenEl.classList.remove("bell"), 120);
    },
    ended() {
      running = false;
      engine = null;
      helpOpen = false;
      if (keepTimer) keepPlace(shownPlace, true);
      const place = savedPlace();
      endedEl.textContent = place > 1 ? `ended — a key or a tap goes on from line ${place}` : "ended — a key or a tap starts again";
      endedEl.hidden = false;
      offerKeys(Wait.any, "");
      fit();
    },
    // The bytes a file job wrote, offered as a download of that name.
    fileJob(name, bytes) {
      const url = URL.createObjectURL(new Blob([bytes], { type: "text/plain" }));
      const a = document.createElement("a");
      a.href = url;
      a.download = downloadName(name);
      document.body.appendChild(a);
      a.click();
      a.remove();
      setTimeout(() => URL.revokeObjectURL(url), 60000);
    },
    // A printer job's text, a form feed a page break; the print dialog opens
    // once, after the engine has gone back to its keys.
    printerJob(text) {
      const pages = text.split("\f");
      if (pages.length > 1 && pages[pages.length - 1].trim() === "") pages.pop();
      printEl.replaceChildren(...pages.map(p => {
        const pre = document.createElement("pre");
        pre.textContent = p;
        return pre;
      }));
      setTimeout(() => window.print(), 0);
    },
  };

  // A phone opens a download by its extension: a name without one is text.
  function downloadName(name) {
    const base = name.replace(/^.*[\\/]/, "");
    return /\.[^.]+$/.test(base) && !base.endsWith(".") ? name : name + ".txt";
  }

  // The colour argument from the # part. One that is not valid percent-encoding
  // goes to the engine as it stands, which refuses it as any other bad argument.
  function colourArgument() {
    const raw = location.hash.slice(1);
    try {
      return decodeURIComponent(raw);
    } catch (e) {
      return raw;
    }
  }

  function start() {
    const colour = colourArgument();
    if (!endedEl.hidden) {
      endedEl.hidden = true;
      fit();
    }
    running = true;
    page.wake = null;
    heldKeys = [];
    afterHelp = null;
    shownPlace = 0;
    matchesSeen = 0;
    followed = false;
    wantedPlace = savedPlace() > 1 ? savedPlace() : 0;
    module = {
      wasmBinary: wasm,
      arguments: colour ? [colour] : [],
      page,
      print: () => {},
      printErr: text => console.warn(text),
    };
    const starting = module;
    PellixEngine(module).then(m => {
      if (!running || starting !== module) return;
      engine = m;
      goToWanted();
      const printable = m._pellix_web_can_print() !== 0;
      if (printKey.hidden === printable) {
        printKey.hidden = !printable;
        fit();
      }
    });
  }

  // --- keys -------------------------------------------------------------------

  function modifiers(e) {
    return (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) | (e.metaKey ? 8 : 0);
  }

  function hasSelection() {
    const s = window.getSelection();
    return s && !s.isCollapsed && s.toString() !== "";
  }

  // Leaves a key's key and code names where the engine reads them.
  const encoder = new TextEncoder();
  function passNames(key, code) {
    const at = engine._pellix_web_key_names(), room = 63;
    for (const [text, offset] of [[key, 0], [code, 64]]) {
      const into = engine.HEAPU8.subarray(at + offset, at + offset + room);
      engine.HEAPU8[at + offset + encoder.encodeInto(text || "", into).written] = 0;
    }
  }

  // What a key event gives the engine: [extended, code], or null when the
  // browser keeps it.
  function keyCode(e) {
    if (!engine) return null;
    passNames(e.key, e.code);
    const v = engine._pellix_web_key_code(modifiers(e));
    return v < 0 ? null : [v >> 8, v & 255];
  }

  // A key for the engine: queued, or held while its queue is full.
  function sendCode(extended, code) {
    if (!running) { start(); return; }
    if (!engine) return;
    disarmEsc();
    if (wait === Wait.command && follows(extended, code)) followed = true;
    if (engine._pellix_web_code(extended, code) === 2) heldKeys.push([extended, code]);
    wakeEngine();
  }

  // The key event whose names were passed: false when the browser keeps it.
  function giveKey(mods) {
    const v = engine._pellix_web_key_code(mods);
    if (v >= 0 && wait === Wait.command && follows(v >> 8, v & 255)) followed = true;
    const r = engine._pellix_web_key(mods);
    if (r === 2) heldKeys.push([v >> 8, v & 255]);
    return r !== 0;
  }

  // Characters as the keys that type them.
  function typeText(text) {
    if (!engine) return;
    for (const ch of text) {
      passNames(ch, "");
      giveKey(0);
    }
    wakeEngine();
  }

  // For whoever drives the page (tests, benchmarks): the key a key event
  // gives, whether the viewer is waiting for a key, busy, or ended, and
  // when the grid was updated.
  window.pellix = {
    keyCode,
    state: () => (!running ? "ended" : engine && page.wake ? "waiting" : "busy"),
    // Milliseconds since the page began to load.
    times: () => ({ firstShow, lastShow }),
  };

  document.addEventListener("keydown", e => {
    if (!running) {
      if (!["Shift", "Control", "Alt", "Meta", "AltGraph"].includes(e.key) && !e.repeat) {
        e.preventDefault();
        start();
      }
      return;
    }
    if (!engine) return;
    // A focused button takes its own Enter and Space.
    if (e.target instanceof HTMLButtonElement && (e.key === "Enter" || e.key === " ")) return;
    // Ctrl-C copies a selection; without one it is the break request.
    if (e.ctrlKey && (e.key === "c" || e.key === "C") && hasSelection()) return;
    // A phone's keyboard composing a word: its text comes as input.
    if (e.isComposing) return;
    disarmEsc();
    // Left and Right do nothing in the key loop: where part of the screen
    // is in view, they move it.
    if (layout.part && wait === Wait.command && !helpOpen && !modifiers(e) &&
        (e.key === "ArrowLeft" || e.key === "ArrowRight")) {
      e.preventDefault();
      moveView(e.key === "ArrowRight" ? 1 : -1);
      return;
    }
    passNames(e.key, e.code);
    if (giveKey(modifiers(e))) {
      e.preventDefault();
      wakeEngine();
    }
  });

  // --- the field's input ----------------------------------------------------
  // A phone's keyboard types into the hidden input; what changes in it goes
  // to the field editor as keys: new characters as themselves, characters
  // taken away as Backspace. The input holds one space more than was typed,
  // so Backspace on an empty field still has something to take.
  const fieldBase = " ";
  let fieldMirror = fieldBase;  // the input's text as the engine has had it
  let composing = false;

  function resetField() {
    fieldEl.value = fieldMirror = fieldBase;
    fieldEl.setSelectionRange(fieldBase.length, fieldBase.length);
  }

  function followField() {
    const now = fieldEl.value;
    let same = 0;
    while (same < now.length && same < fieldMirror.length && now[same] === fieldMirror[same]) same++;
    const removed = [...fieldMirror.slice(same)].length;
    fieldMirror = now;
    for (let i = 0; i < removed; i++) sendCode(0, 8);
    typeText(now.slice(same));
    if (!composing) resetField();
  }

  fieldEl.addEventListener("input", e => {
    if (wait !== Wait.field) { resetField(); return; }
    composing = e.isComposing;
    followField();
  });
  fieldEl.addEventListener("compositionstart", () => { composing = true; });
  fieldEl.addEventListener("compositionend", () => {
    composing = false;
    if (wait === Wait.field) followField();
  });

  // --- buttons ------------------------------------------------------------

  barEl.addEventListener("click", e => {
    const button = e.target.closest("button");
    if (!button) return;
    if (button.id === "turn-hint-close") {
      stored(hintKey, "done");
      hintEl.hidden = true;
      fit();
      return;
    }
    if (button === picksToggle) {
      disarmEsc();
      showPicks(picksToggle.getAttribute("aria-expanded") !== "true");
      return;
    }
    if (button === halfKey) {
      disarmEsc();
      moveView(view.column + layout.columns >= columns ? -columns : 1);
      return;
    }
    if (button.dataset.code === undefined) return;
    const extended = Number(button.dataset.ext), code = Number(button.dataset.code);
    if (picksEl.contains(button)) showPicks(false);
    // The help panel takes any key and drops it: a bar key closes the panel
    // and then does its own work (Help and Esc only close it).
    if (helpOpen && running) {
      if (button !== helpKey && button !== escKey) afterHelp = [extended, code];
      sendCode(0, 27);
      return;
    }
    if (button === escKey && wait === Wait.command && running) {
      if (!escArmed) { armEsc(); return; }
      disarmEsc();
    }
    // Safari opens its keyboard only for a focus within the tap itself.
    if (button.dataset.opensField && running) fieldEl.focus({ preventScroll: true });
    sendCode(extended, code);
  });
  // A button taken with the mouse or a finger leaves the focus where it was:
  // on the field's input, the keyboard stays open.
  barEl.addEventListener("mousedown", e => {
    if (e.target.closest("button")) e.preventDefault();
  });
  endedEl.addEventListener("click", () => { if (!running) start(); });

  // --- taps, clicks, swipes and the wheel on the screen -------------------
  // A tap, or a click that did not move, is the key the engine finds for
  // the cell (a menu entry's digit or a pick's Alt key), and closes the
  // help panel; a vertical swipe is line keys, or a page key when it runs a
  // third of the screen or more; a sideways one moves the view to the next
  // stop. The wheel is line keys.
  const slop = 8;  // CSS px a tap may wander
  let stroke = null;

  function tap(x, y) {
    if (!running) { start(); return; }
    if (wait === Wait.field) { fieldEl.focus({ preventScroll: true }); return; }
    if (helpOpen) { sendCode(0, 27); return; }
    if (!engine || !page.wake || wait !== Wait.command) return;
    const cell = cellAt(x, y);
    if (!cell) return;
    const v = engine._pellix_web_tap(cell[0], cell[1]);
    if (v >= 0) sendCode(v >> 8, v & 255);
  }

  function swipe(dy) {
    if (!running || wait !== Wait.command && wait !== Wait.any) return;
    const down = dy < 0;  // the finger went up: the text follows it, onwards
    if (Math.abs(dy) >= screenEl.getBoundingClientRect().height / 3) {
      sendCode(1, down ? 81 : 73);
      return;
    }
    const lines = Math.round(Math.abs(dy) / layout.row);
    for (let i = 0; i < lines; i++) sendCode(1, down ? 80 : 72);
  }

  screenEl.addEventListener("pointerdown", e => {
    if (!e.isPrimary || e.button !== 0) return;
    stroke = { id: e.pointerId, x: e.clientX, y: e.clientY, mouse: e.pointerType === "mouse" };
  });
  screenEl.addEventListener("pointercancel", () => { stroke = null; });
  screenEl.addEventListener("pointerup", e => {
    const s = stroke;
    stroke = null;
    if (!s || s.id !== e.pointerId) return;
    const dx = e.clientX - s.x, dy = e.clientY - s.y;
    if (Math.abs(dx) <= slop && Math.abs(dy) <= slop) {
      if (!hasSelection()) tap(e.clientX, e.clientY);
    } else if (!s.mouse && Math.abs(dy) > Math.abs(dx)) {
      swipe(dy);
    } else if (!s.mouse) {
      moveView(dx < 0 ? 1 : -1);  // the text follows the finger
    }
  });
  // A long press selects text on a phone; it never follows a link.
  screenEl.addEventListener("contextmenu", () => { stroke = null; });

  let wheelRest = 0;
  panEl.addEventListener("wheel", e => {
    if (e.ctrlKey || !running || !engine || wait !== Wait.command) return;  // Ctrl is the browser's zoom
    e.preventDefault();
    if (Math.abs(e.deltaX) > Math.abs(e.deltaY)) {
      if (Math.abs(e.deltaX) >= layout.cell) moveView(e.deltaX > 0 ? 1 : -1);
      return;
    }
    wheelRest += e.deltaMode === 1 ? e.deltaY * layout.row : e.deltaMode === 2 ? e.deltaY * rows * layout.row : e.deltaY;
    const lines = Math.trunc(wheelRest / layout.row);
    wheelRest -= lines * layout.row;
    for (let i = 0; i < Math.abs(lines); i++) sendCode(1, lines > 0 ? 80 : 72);
  }, { passive: false });

  // --- an installable page ---------------------------------------------------
  // A manifest and icons made here, in the document's own colours: nothing
  // is fetched, and the page still opens from file://.
  function iconOf(size) {
    const canvas = document.createElement("canvas");
    canvas.width = canvas.height = size;
    const g = canvas.getContext("2d");
    const colour = index => getComputedStyle(document.documentElement).getPropertyValue("--pc" + index).trim();
    const textAttr = last.attrs[columns], titleAttr = last.attrs[0];
    g.fillStyle = colour((textAttr >> 4) & 7);
    g.fillRect(0, 0, size, size);
    g.fillStyle = colour((titleAttr >> 4) & 7);
    g.fillRect(0, 0, size, size * 0.2);
    g.fillStyle = colour(titleAttr & 15);
    g.fillRect(size * 0.1, size * 0.08, size * 0.5, size * 0.05);
    const letter = (document.title.match(/[A-Za-z0-9]/) || ["P"])[0].toUpperCase();
    g.fillStyle = colour(textAttr & 15);
    g.font = `bold ${Math.round(size * 0.55)}px ${metrics.family}`;
    g.textAlign = "center";
    g.textBaseline = "middle";
    g.fillText(letter, size / 2, size * 0.6);
    return canvas.toDataURL("image/png");
  }

  function makeInstallable() {
    const name = document.title;
    const small = iconOf(192), large = iconOf(512);
    const manifest = {
      name,
      short_name: name.length > 12 ? name.slice(0, 12).trim() : name,
      start_url: location.href.replace(/#.*$/, ""),
      id: location.href.replace(/#.*$/, ""),
      display: "fullscreen",
      display_override: ["fullscreen", "standalone"],
      background_color: "#000000",
      theme_color: "#000000",
      icons: [
        { src: small, sizes: "192x192", type: "image/png", purpose: "any" },
        { src: large, sizes: "512x512", type: "image/png", purpose: "any" },
      ],
    };
    const blob = new Blob([JSON.stringify(manifest)], { type: "application/manifest+json" });
    document.getElementById("manifest").href = URL.createObjectURL(blob);
    document.getElementById("icon").href = small;
    document.getElementById("touch-icon").href = small;
  }

  window.addEventListener("hashchange", () => {
    if (running && engine) return location.reload();
    start();
  });
  // The viewport, the safe areas (a notch) and the phone's keyboard all
  // change the room inside the page's padding.
  new ResizeObserver(() => fit()).observe(viewerEl);

  // The engine compiles while the page measures its font.
  start();
  fit();
  screenEl.focus({ preventScroll: true });
})();
