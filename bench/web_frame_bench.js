// The page's frame in headless Chromium: the core's frame and the canvas
// update, averaged over a fixed-clock run, against the 33.3 ms that 30
// frames a second allow; and the frame rate the page held meanwhile.
//   NODE_PATH=build/deps/puppeteer/node_modules node bench/web_frame_bench.js [SITE_DIR] [FRAMES]
'use strict';

const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

const siteDir = path.resolve(process.argv[2] || 'build/web/web/site');
const frames = Number(process.argv[3] || 300);
const Budget = 1000 / 30;

async function main() {
  const server = http.createServer((request, response) => {
    const file = path.join(siteDir, path.basename(new URL(request.url, 'http://127.0.0.1').pathname));
    if (!fs.existsSync(file)) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, {'Content-Type': file.endsWith('.html') ? 'text/html' : 'text/javascript'});
    fs.createReadStream(file).pipe(response);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'sinecloud-bench-'));
  const args = ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update',
    '--disable-sync'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true,
    userDataDir: profile, args});
  try {
    const page = await browser.newPage();
    await page.setViewport({width: 1280, height: 960});
    const url = `http://127.0.0.1:${server.address().port}/sinecloud.html?counter=0x12345678:1000003&frames=${frames}`;
    const began = Date.now();
    await page.goto(url);
    await page.waitForFunction((n) => document.body.dataset.framesDrawn === String(n), {timeout: 600000}, frames);
    const seconds = (Date.now() - began) / 1000;
    const cost = await page.evaluate(() => window.sinecloudFrameCost);
    const mean = cost.milliseconds / cost.frames;
    console.log(`${cost.frames} frames: ${mean.toFixed(2)} ms a frame (core and canvas), ` +
                `${(mean / Budget).toFixed(2)} of the 33.3 ms of 30 frames a second; ` +
                `${(cost.frames / seconds).toFixed(1)} frames a second held, page load included`);
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(profile, {recursive: true, force: true});
  }
}

main().catch((error) => {
  console.error(error.message);
  process.exit(1);
});
