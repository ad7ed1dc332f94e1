// The page around the engine: the 80x25 grid as rows of text, keys and
// buttons to the engine, print jobs to a download or the print dialog, and
// a fresh start after the viewer ends.
"use strict";
(() => {
  const columns = 80, rows = 25;
  const screenEl = document.getElementById("screen");
  const endedEl = document.getElementById("ended");
  const liveEl = document.getElementById("status-live");
  const printEl = document.getElementById("print-job");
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

  let engine = null;   // the running engine's module, once it is ready
  let running = false;
  let cursorRow = -1;  // the row that shows the cursor
  let liveTimer = 0;
  let titled = false;
  let firstShow = 0, lastShow = 0;  // when the grid was first and last brought up to date
  const last = { glyphs: new Uint16Array(columns * rows), attrs: new Uint8Array(columns * rows), bright: true, cursor: -1 };

  function classOf(attr, bright) {
    const bg = (attr >> 4) & (bright ? 15 : 7);
    return "f" + (attr & 15) + " b" + bg + (!bright && attr & 0x80 ? " k" : "");
  }

  // One row as runs of one attribute; the cursor's cell a run of its own.
  function paintRow(r) {
    const spans = [];
    const start = r * columns;
    for (let c = 0; c < columns;) {
      const a = last.attrs[start + c];
      let end = c + 1;
      const atCursor = start + c === last.cursor;
      if (!atCursor) {
        while (end < columns && last.attrs[start + end] === a && start + end !== last.cursor) end++;
      }
      const span = document.createElement("span");
      span.className = classOf(a, last.bright) + (atCursor ? " cursor" : "");
      span.textContent = String.fromCharCode.apply(null, last.glyphs.subarray(start + c, start + end));
      spans.push(span);
      c = end;
    }
    rowEls[r].replaceChildren(...spans);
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

  const page = {
    wake: null,
    show(glyphs, attrs, changed, bright, cursor) {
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
      }
    },
    bell() {
      screenEl.classList.add("bell");
      setTimeout(() => screenEl.classList.remove("bell"), 120);
    },
    ended() {
      running = false;
      engine = null;
      endedEl.hidden = false;
    },
    // The bytes a file job wrote, offered as a download of that name.
    fileJob(name, bytes) {
      const url = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
      const a = document.createElement("a");
      a.href = url;
      a.download = name;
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
    endedEl.hidden = true;
    running = true;
    page.wake = null;
    const module = {
      wasmBinary: wasm,
      arguments: colour ? [colour] : [],
      page,
      print: () => {},
      printErr: text => console.warn(text),
    };
    PellixEngine(module).then(m => { if (running) engine = m; });
  }

  function modifiers(e) {
    return (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) | (e.metaKey ? 8 : 0);
  }

  function hasSelection() {
    const s = window.getSelection();
    return s && !s.isCollapsed && s.toString() !== "";
  }

  // Leaves the event's key and code names where the engine reads them.
  const encoder = new TextEncoder();
  function passNames(e) {
    const at = engine._pellix_web_key_names(), room = 63;
    for (const [text, offset] of [[e.key, 0], [e.code, 64]]) {
      const into = engine.HEAPU8.subarray(at + offset, at + offset + room);
      engine.HEAPU8[at + offset + encoder.encodeInto(text || "", into).written] = 0;
    }
  }

  // What a key event gives the engine: [extended, code], or null when the
  // browser keeps it.
  function keyCode(e) {
    if (!engine) return null;
    passNames(e);
    const v = engine._pellix_web_key_code(modifiers(e));
    return v < 0 ? null : [v >> 8, v & 255];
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
    passNames(e);
    if (engine._pellix_web_key(modifiers(e))) {
      e.preventDefault();
      wakeEngine();
    }
  });

  for (const button of document.querySelectorAll("button[data-code]")) {
    button.addEventListener("click", () => {
      if (!running) { start(); return; }
      if (!engine) return;
      engine._pellix_web_code(Number(button.dataset.ext), Number(button.dataset.code));
      wakeEngine();
    });
  }
  endedEl.addEventListener("click", () => { if (!running) start(); });
  window.addEventListener("hashchange", () => {
    if (running && engine) return location.reload();
    start();
  });

  start();
  screenEl.focus();
})();
