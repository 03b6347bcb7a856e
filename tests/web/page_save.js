// The page's saves in headless Chromium: the bar's link after a run has
// stopped, and s while frames still come on the page's own clock; each
// download lands in WORK_DIR, and its name is printed for page_save.sh.
//   node page_save.js SITE_DIR WORK_DIR
'use strict';

const fs = require('fs');
const path = require('path');
const {serveFolder, launchChromium, drawnPage} = require('./chromium.js');

const [siteDir, work] = process.argv.slice(2);

async function downloaded(page, before) {
  await page.waitForFunction((old) => document.body.dataset.saved && document.body.dataset.saved !== old,
    {timeout: 30000}, before);
  const name = await page.evaluate(() => document.body.dataset.saved);
  const file = path.join(work, name);
  for (let k = 0; k < 300 && !fs.existsSync(file); ++k) await new Promise((resolve) => setTimeout(resolve, 100));
  if (!fs.existsSync(file)) throw new Error(`no download of ${name} in ${work}`);
  return name;
}

async function main() {
  const {server, base} = await serveFolder(path.resolve(siteDir));
  const {browser, close} = await launchChromium();
  try {
    const page = await browser.newPage();
    const session = await page.target().createCDPSession();
    await session.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: path.resolve(work)});
    // Run A's attractors on the page's clock: the link once 70 frames are
    // drawn, past the rejections to the attractor that lives its life.
    await drawnPage(page, `${base}/sinecloud.html?counter=0x12345678:1000003&frames=70`, 70);
    await page.mouse.move(100, 100);
    await page.click('#save');
    console.log(`link: ${await downloaded(page, undefined)}`);
    // s while the frames go on.
    await page.goto(`${base}/sinecloud.html?counter=0x12345678:1000003&frames=200`);
    await page.waitForFunction(() => document.getElementById('statistics').textContent.startsWith('#'), {timeout: 60000});
    await new Promise((resolve) => setTimeout(resolve, 1000));
    await page.keyboard.press('s');
    console.log(`s: ${await downloaded(page, undefined)}`);
  } finally {
    await close();
    server.close();
  }
}

main().catch((error) => {
  console.error(`FAIL: ${error.message}`);
  process.exit(1);
});
