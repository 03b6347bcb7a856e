// The page in headless Chromium, served from 127.0.0.1 (and once opened
// from its file): for each run its
// fixed-clock frame read back from the canvas equals the render tool's frame
// of the same run, its statistics line the tool's caption, its link draws
// the same attractor again, a click goes full screen and Escape leaves, a
// bad query is refused with one line as the render tool refuses it; and
// a screenshot of the whole window, once the statistics bar has faded, is
// written for the caller's whole-picture check.
//   node page_test.js SITE_DIR RENDER_JS WORK_DIR
'use strict';

const childProcess = require('child_process');
const fs = require('fs');
const path = require('path');
const {serveFolder, launchChromium, drawnPage: drawn} = require('./chromium.js');

const [siteDir, renderTool, work] = process.argv.slice(2);
const TimeLimit = 240000;

// Runs of the tool's command line syntax; frames are drawn at 30 a second.
const runs = [
  {counter: '0x12345678:1000003', frames: 60, timeStep: '3'},
  {counter: '0xDEADBEEF:0x9E3779B97F4A7C15', frames: 45, timeStep: '1.1666666'},
];
// Window sizes for the screenshots: an exact enlargement and an uneven one.
const windows = [{width: 640, height: 480}, {width: 1000, height: 700}];

// The tool's final frame of a run, as bytes B G R I per pixel, and its
// caption.
function toolFrame(run) {
  const raw = path.join(work, 'tool.raw');
  fs.rmSync(raw, {force: true});
  const output = childProcess.execFileSync(process.execPath, [renderTool, '--frames', String(run.frames), '--counter',
    run.counter, '--time-step', run.timeStep, '--final', '--raw', raw], {encoding: 'utf8'});
  return {pixels: fs.readFileSync(raw), caption: output.trim().split('\t')[1]};
}

async function drawnPage(page, base, query, frames) {
  await drawn(page, `${base}/sinecloud.html?${query}`, frames);
}

function check(condition, message) {
  if (!condition) throw new Error(message);
}

async function checkRun(page, base, run) {
  const what = `counter ${run.counter}, ${run.frames} frames of ${run.timeStep}`;
  await drawnPage(page, base, `counter=${run.counter}&frames=${run.frames}&time-step=${run.timeStep}`, run.frames);
  const shown = await page.evaluate(() => {
    const canvas = document.getElementById('picture');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    return {
      rgba: Array.from(data),
      statistics: document.getElementById('statistics').textContent,
      link: document.getElementById('share').hidden ? null : document.getElementById('share').getAttribute('href'),
    };
  });
  const expected = toolFrame(run);
  for (let i = 0; i < 320 * 240; ++i) {
    const [r, g, b, a] = shown.rgba.slice(4 * i, 4 * i + 4);
    const [eb, eg, er] = expected.pixels.subarray(4 * i, 4 * i + 3);
    check(r === er && g === eg && b === eb && a === 255,
        `${what}: pixel (${i % 320}, ${Math.floor(i / 320)}) is ${[r, g, b, a]}, the tool's ${[er, eg, eb]}`);
  }
  check(shown.statistics === expected.caption, `${what}: statistics "${shown.statistics}", the tool's "${expected.caption}"`);
  const seed = expected.caption.match(/\[([0-9A-F]{8})\]/)[1];
  check(shown.link === `?counter=0x${seed}:0`, `${what}: the link is ${shown.link}, not to seed ${seed}`);
  // The link draws that attractor first.
  await drawnPage(page, base, `${shown.link.slice(1)}&frames=5`, 5);
  const again = await page.$eval('#statistics', (e) => e.textContent);
  check(again.includes(`[${seed}]`), `${what}: the link's page shows "${again}", not seed ${seed}`);
  console.log(`${what}: the canvas is the tool's frame, "${shown.statistics}", link ${shown.link}`);
}

// Queries the page refuses, as the render tool refuses the same values,
// with its line in the statistics bar and no frame; and a few it takes.
const CounterExpected = 'is not START[:STEP], unsigned 64-bit decimal or 0x hex';
const FramesExpected = 'is not a whole number from 1 to 100000000';
const DecimalExpected = 'is not a finite decimal number';
const refusedQueries = [
  // Longer than any value: refused before it is read.
  [`time-step=3.${'0'.repeat(1350000)}`, `time-step: '3.${'0'.repeat(58)}... (1350002 bytes)' ${DecimalExpected}`],
  [`counter=${'1'.repeat(200000)}:0`, `counter: '${'1'.repeat(60)}... (200002 bytes)' ${CounterExpected}`],
  ['time-step=3e38', 'time-step: the clock overflows at frame 2'],
  ['time-step=1e38', 'time-step: the clock overflows at frame 4'],
  ['time-step=-3e38', 'time-step: the clock overflows at frame 2'],
  ['time-step=1e38&frames=5', 'time-step: the clock overflows at frame 4 of 5'],
  // Far enough to overflow once the page has run for a week.
  ['time-step=2e31', 'time-step: the clock overflows at frame 16781315'],
  ['time-step=0x1p127', `time-step: '0x1p127' ${DecimalExpected}`],
  ['time-step=%203', `time-step: ' 3' ${DecimalExpected}`],
  ['time-step=Infinity', `time-step: 'Infinity' ${DecimalExpected}`],
  ['counter=1%00:2', `counter: '1\\x00:2' ${CounterExpected}`],
  ['counter=1%0A2', `counter: '1\\x0a2' ${CounterExpected}`],
  ['frames=0x10', `frames: '0x10' ${FramesExpected}`],
  ['frames=%205', `frames: ' 5' ${FramesExpected}`],
  ['frames=1e12', `frames: '1e12' ${FramesExpected}`],
  ['frames=Infinity', `frames: 'Infinity' ${FramesExpected}`],
  ['frames=100000001', `frames: '100000001' ${FramesExpected}`],
  ['counter=x&frames=0', `counter: 'x' ${CounterExpected}; frames: '0' ${FramesExpected}`],
];
const takenQueries = [
  ['counter=0:0&frames=0003&time-step=2e31', 3],
  ['counter=0x0:0&frames=1&time-step=3e38', 1],
  ['counter=18446744073709551615&frames=2&time-step=-.5e1', 2],
];

async function checkQueries(page, base) {
  for (const [query, message] of refusedQueries) {
    const what = query.length > 60 ? `${query.slice(0, 60)}... (${query.length})` : query;
    await page.goto(`${base}/sinecloud.html?${query}`);
    await page.waitForFunction(() => document.getElementById('statistics').textContent !== 'loading', {timeout: 30000});
    const shown = await page.evaluate(() => ({
      statistics: document.getElementById('statistics').textContent,
      drawn: document.body.dataset.framesDrawn,
      cost: window.sinecloudFrameCost,
    }));
    check(shown.statistics === message, `?${what}: the page says "${shown.statistics.slice(0, 300)}", not "${message.slice(0, 300)}"`);
    check(shown.drawn === undefined && shown.cost === undefined, `?${what}: refused, yet it drew`);
    console.log(`?${what}: ${shown.statistics.slice(0, 120)}`);
  }
  for (const [query, frames] of takenQueries) {
    await drawnPage(page, base, query, frames);
    const statistics = await page.$eval('#statistics', (e) => e.textContent);
    check(/^#[0-9]+ \[[0-9A-F]{8}\]/.test(statistics), `?${query}: the page shows "${statistics}"`);
    console.log(`?${query}: ${frames} frames, "${statistics}"`);
  }
}

async function checkFullScreen(page, base) {
  await drawnPage(page, base, 'counter=0:0&frames=3', 3);
  await page.click('canvas');
  await page.waitForFunction(() => document.fullscreenElement !== null, {timeout: 10000});
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => document.fullscreenElement === null, {timeout: 10000});
  await page.keyboard.press('f');
  await page.waitForFunction(() => document.fullscreenElement !== null, {timeout: 10000});
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => document.fullscreenElement === null, {timeout: 10000});
  console.log('a click and a key go full screen, Escape leaves');
}

// Opened from the file itself, as a person may open the unpacked zip.
async function checkFromFile(page) {
  await drawn(page, `file://${path.resolve(siteDir)}/index.html?counter=0:0&frames=3`, 3);
  const statistics = await page.$eval('#statistics', (e) => e.textContent);
  check(/^#1 \[00000000\]/.test(statistics), `from a file the page shows "${statistics}"`);
  console.log(`from a file: "${statistics}"`);
}

async function screenshots(page, base) {
  const run = runs[0];
  for (const size of windows) {
    await page.setViewport(size);
    await drawnPage(page, base, `counter=${run.counter}&frames=${run.frames}&time-step=${run.timeStep}`, run.frames);
    // The statistics bar fades when the mouse rests.
    await page.waitForFunction(() => {
      const bar = document.getElementById('bar');
      return bar.classList.contains('idle') && getComputedStyle(bar).opacity === '0';
    }, {timeout: 20000});
    const file = path.join(work, `window-${size.width}x${size.height}.png`);
    await page.screenshot({path: file});
    console.log(file);
  }
}

async function main() {
  const {server, base} = await serveFolder(path.resolve(siteDir));
  const {browser, close} = await launchChromium();
  const limit = setTimeout(() => {
    console.error(`FAIL: not done within ${TimeLimit / 1000} s`);
    browser.process()?.kill('SIGKILL');
    process.exit(1);
  }, TimeLimit);
  try {
    const page = await browser.newPage();
    await page.setViewport(windows[0]);
    const problems = [];
    page.on('pageerror', (error) => problems.push(String(error)));
    for (const run of runs) await checkRun(page, base, run);
    await checkQueries(page, base);
    await checkFullScreen(page, base);
    await checkFromFile(page);
    await screenshots(page, base);
    check(problems.length === 0, `the page reported: ${problems.join('; ')}`);
  } finally {
    clearTimeout(limit);
    await close();
    server.close();
  }
}

main().catch((error) => {
  console.error(`FAIL: ${error.message}`);
  process.exit(1);
});
