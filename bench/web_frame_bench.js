// The page's frame in headless Chromium: the core's frame and the canvas
// update, averaged over a run of golden run A's counter, against the
// 33.3 ms that 30 frames a second allow; and the frame rate the page held.
//   NODE_PATH=.deps/puppeteer/node_modules node bench/web_frame_bench.js [SITE_DIR] [FRAMES]
'use strict';

const path = require('path');
const {serveFolder, launchChromium, drawnPage} = require('../tests/web/chromium.js');

const siteDir = path.resolve(process.argv[2] || 'build/web/web/site');
const frames = Number(process.argv[3] || 300);
const Budget = 1000 / 30;

async function main() {
  const {server, base} = await serveFolder(siteDir);
  const {browser, close} = await launchChromium();
  try {
    const page = await browser.newPage();
    await page.setViewport({width: 1280, height: 960});
    await drawnPage(page, `${base}/sinecloud.html?counter=0x12345678:1000003&frames=${frames}`, frames, 600000);
    const cost = await page.evaluate(() => window.sinecloudFrameCost);
    const mean = cost.milliseconds / cost.frames;
    console.log(`${cost.frames} frames: ${mean.toFixed(2)} ms a frame (core and canvas), ` +
                `${(mean / Budget).toFixed(2)} of the 33.3 ms of 30 frames a second; ` +
                `${((cost.frames - 1) / ((cost.last - cost.first) / 1000)).toFixed(1)} frames a second held`);
  } finally {
    await close();
    server.close();
  }
}

main().catch((error) => {
  console.error(error.message);
  process.exit(1);
});
