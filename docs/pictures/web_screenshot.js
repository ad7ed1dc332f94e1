// The README's picture of the web viewer: build/tour.html in headless
// chromium. Usage (from the build folder's web-node):
//   NODE_PATH=node_modules node ../../docs/pictures/web_screenshot.js ../tour.html OUT.png
"use strict";
const { chromium } = require("playwright-core");
const path = require("path");
(async () => {
  const [page_file, out] = process.argv.slice(2).map(p => path.resolve(p));
  const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", args: ["--no-sandbox"] });
  const page = await browser.newPage({ viewport: { width: 820, height: 640 } });
  await page.goto("file://" + page_file);
  await page.waitForFunction(() => window.pellix.state() === "waiting");
  await page.screenshot({ path: out });
  await browser.close();
})();
