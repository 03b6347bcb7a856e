// The page in headless Chromium, served from 127.0.0.1 (and once opened
// from its file): for each run its fixed-clock frame read back from the
// canvas equals the render tool's frame of the same run, its statistics
// line the tool's caption, and its link draws the same attractor again;
// the core runs in a worker where the browser has one, else on the page's
// thread, and its SIMD build only where WebAssembly SIMD validates; a bad
// query is refused with one line as the render tool refuses it. On a
// phone's 390 x 844 screen the picture keeps its shape (cropped, or
// letterboxed with ?fit=contain); a tap shows the bar and a second tap or
// its button goes full screen; the screen is held awake while the page
// shows; the bar's link stays put as the digits change, and the line is
// left alone while the bar is hidden. Screenshots of the whole window, once
// the bar has faded, are written for the caller's whole-picture check.
// With `webgl`, the same frames, shapes and screenshots drawn through the
// page's WebGL (taken though it is drawn in software), and a lost context.
//   node page_test.js SITE_DIR RENDER_JS WORK_DIR [webgl]
'use strict';

const childProcess = require('child_process');
const fs = require('fs');
const path = require('path');
const {serveFolder, launchChromium, drawnPage: drawn, inEveryThread, softwareWebGL} = require('./chromium.js');

const [siteDir, renderTool, work, mode] = process.argv.slice(2);
let skipped = false;
const TimeLimit = 280000;

// Runs of the tool's command line syntax; frames are drawn at 30 a second.
const runs = [
  {counter: '0x12345678:1000003', frames: 60, timeStep: '3'},
  {counter: '0xDEADBEEF:0x9E3779B97F4A7C15', frames: 45, timeStep: '1.1666666'},
];
const runQuery = (run) => `counter=${run.counter}&frames=${run.frames}&time-step=${run.timeStep}`;
// Window sizes for the screenshots: an exact enlargement and an uneven one.
const windows = [{width: 640, height: 480}, {width: 1000, height: 750}];
const phone = {width: 390, height: 844, hasTouch: true, isMobile: true};

// Browsers the page must also serve: one without WebAssembly SIMD, one
// without workers, and the two with a WebGL to draw with; each set up
// before the page's scripts run (`everywhere` also in the worker).
const browsers = {
  full: {painter: '2d'},
  noSimd: {
    painter: '2d',
    page: () => {
      const validate = WebAssembly.validate;
      WebAssembly.validate = (bytes) => !new Uint8Array(bytes).includes(0xfd) && validate(bytes);
    },
  },
  noWorker: {painter: '2d', page: () => { delete window.Worker; }},
  webgl: {painter: 'webgl', everywhere: softwareWebGL},
  webglNoWorker: {painter: 'webgl', everywhere: softwareWebGL, page: () => { delete window.Worker; }},
};

// The tool's final frame of a run, as bytes B G R I per pixel, and its
// caption.
const toolFrames = new Map();
function toolFrame(run) {
  if (toolFrames.has(run)) return toolFrames.get(run);
  const raw = path.join(work, 'tool.raw');
  fs.rmSync(raw, {force: true});
  const output = childProcess.execFileSync(process.execPath, [renderTool, '--frames', String(run.frames), '--counter',
    run.counter, '--time-step', run.timeStep, '--final', '--raw', raw], {encoding: 'utf8'});
  const frame = {pixels: fs.readFileSync(raw), caption: output.trim().split('\t')[1]};
  toolFrames.set(run, frame);
  return frame;
}

function check(condition, message) {
  if (!condition) throw new Error(message);
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A page of the browser, set up as `kind` before anything loads.
async function openPage(browser, kind, viewport) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  const {page: setUp, everywhere} = browsers[kind];
  if (setUp) await page.evaluateOnNewDocument(setUp);
  page.inWorker = everywhere ? await inEveryThread(page, everywhere) : null;
  page.problems = [];
  page.on('pageerror', (error) => page.problems.push(String(error)));
  return page;
}

async function drawnPage(page, base, query, frames) {
  await drawn(page, `${base}/sinecloud.html?${query}`, frames);
}

// Decodes a PNG (a data: address) in the page: its RGBA bytes.
async function decodePng(page, address) {
  return page.evaluate(async (source) => {
    const image = new Image();
    image.src = source;
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = image.width;
    canvas.height = image.height;
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    return {width: image.width, height: image.height, rgba: Array.from(context.getImageData(0, 0, image.width, image.height).data)};
  }, address);
}

// The first pixel of the canvas that differs from the tool's frame, or null.
function firstDifference(rgba, expected) {
  for (let i = 0; i < 320 * 240; ++i) {
    const [r, g, b, a] = rgba.slice(4 * i, 4 * i + 4);
    const [eb, eg, er] = expected.pixels.subarray(4 * i, 4 * i + 3);
    if (r !== er || g !== eg || b !== eb || a !== 255)
      return `pixel (${i % 320}, ${Math.floor(i / 320)}) is ${[r, g, b, a]}, the tool's ${[er, eg, eb]}`;
  }
  return null;
}

// The canvas, which a worker may still be handing its last frame to, comes
// to equal the tool's frame. A WebGL canvas of the page's own thread is
// cleared once shown, so the 640 x 480 window (the picture twice its size)
// is read instead, once the bar has gone.
async function expectCanvas(page, expected, what, kind) {
  if (kind === 'webglNoWorker') await barIdle(page);
  let difference = 'no frame';
  for (let attempt = 0; attempt < 50 && difference !== null; ++attempt) {
    if (attempt > 0) await sleep(100);
    let rgba;
    if (kind === 'webglNoWorker') {
      const shot = await windowPixels(page);
      check(shot.width === 640 && shot.height === 480, `${what}: the window is ${shot.width}x${shot.height}`);
      rgba = new Uint8Array(4 * 320 * 240);
      for (let y = 0; y < 240; ++y)
        for (let x = 0; x < 320; ++x) rgba.set(shot.rgba.slice(4 * (2 * y * 640 + 2 * x), 4 * (2 * y * 640 + 2 * x) + 4), 4 * (320 * y + x));
    } else {
      const address = await page.$eval('#picture', (canvas) => canvas.toDataURL());
      rgba = (await decodePng(page, address)).rgba;
    }
    difference = firstDifference(Array.from(rgba), expected);
  }
  check(difference === null, `${what}: ${difference}`);
}

// Where the core ran, and which build of it: the worker and the page's
// thread each say whether they hold the core, and the server which loader
// was fetched.
async function coreSite(page, served, from) {
  const here = await page.evaluate(() => typeof createSinecloud === 'function');
  const workers = page.workers();
  const there = workers.length === 1 && await workers[0].evaluate(() => typeof createSinecloud === 'function');
  const loaders = served.slice(from).filter((name) => /^\/sinecloud(-simd128)?\.js$/.test(name));
  return {thread: here && !there ? 'page' : there && !here ? 'worker' : `unclear (${here}, ${workers.length})`, loaders};
}

async function checkRun(browser, base, served, run, kind, expectedSite) {
  const what = `counter ${run.counter}, ${run.frames} frames of ${run.timeStep}, ${kind} browser`;
  const page = await openPage(browser, kind, windows[0]);
  const from = served.length;
  await drawnPage(page, base, runQuery(run), run.frames);
  const expected = toolFrame(run);
  await expectCanvas(page, expected, what, kind);
  const shown = await page.evaluate(() => ({
    statistics: document.getElementById('statistics').textContent,
    link: document.getElementById('share').hidden ? null : document.getElementById('share').getAttribute('href'),
    painter: document.body.dataset.painter,
  }));
  check(shown.painter === browsers[kind].painter, `${what}: drawn with ${shown.painter}, not ${browsers[kind].painter}`);
  check(shown.statistics === expected.caption, `${what}: statistics "${shown.statistics}", the tool's "${expected.caption}"`);
  const seed = expected.caption.match(/\[([0-9A-F]{8})\]/)[1];
  check(shown.link === `?counter=0x${seed}:0`, `${what}: the link is ${shown.link}, not to seed ${seed}`);
  const site = await coreSite(page, served, from);
  check(site.thread === expectedSite.thread && site.loaders.join() === expectedSite.loader,
      `${what}: the core ran on the ${site.thread} thread from ${site.loaders.join() || 'nothing'}, ` +
      `expected the ${expectedSite.thread} thread from ${expectedSite.loader}`);
  // The link draws that attractor first.
  await drawnPage(page, base, `${shown.link.slice(1)}&frames=5`, 5);
  const again = await page.$eval('#statistics', (e) => e.textContent);
  check(again.includes(`[${seed}]`), `${what}: the link's page shows "${again}", not seed ${seed}`);
  check(page.problems.length === 0, `${what}: the page reported: ${page.problems.join('; ')}`);
  await page.close();
  console.log(`${what}: the canvas is the tool's frame, drawn on the ${site.thread} thread by ${site.loaders} ` +
              `with ${shown.painter}, ` +
              `"${shown.statistics}", link ${shown.link}`);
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

// Each refused with its line in the bar and no frame drawn, in a browser
// with the worker and in one without.
async function checkQueries(browser, base, kind) {
  const page = await openPage(browser, kind, windows[0]);
  const extra = [['fit=fill', `fit: 'fill' is not cover or contain`], ['fit=contain&frames=0', `frames: '0' ${FramesExpected}`]];
  for (const [query, message] of refusedQueries.concat(extra)) {
    const what = query.length > 60 ? `${query.slice(0, 60)}... (${query.length})` : query;
    await page.goto(`${base}/sinecloud.html?${query}`);
    await page.waitForFunction(() => document.getElementById('statistics').textContent !== 'loading', {timeout: 30000});
    const shown = await page.evaluate(() => ({
      statistics: document.getElementById('statistics').textContent,
      drawn: document.body.dataset.framesDrawn,
    }));
    check(shown.statistics === message, `?${what}, ${kind} browser: the page says "${shown.statistics.slice(0, 300)}", ` +
        `not "${message.slice(0, 300)}"`);
    check(shown.drawn === undefined, `?${what}: refused, yet it drew`);
  }
  for (const [query, frames] of takenQueries) {
    await drawnPage(page, base, query, frames);
    const statistics = await page.$eval('#statistics', (e) => e.textContent);
    check(/^#[0-9]+ \[[0-9A-F]{8}\]/.test(statistics), `?${query}, ${kind} browser: the page shows "${statistics}"`);
  }
  check(page.problems.length === 0, `queries, ${kind} browser: the page reported: ${page.problems.join('; ')}`);
  await page.close();
  console.log(`${kind} browser: ${refusedQueries.length + extra.length} bad queries refused with their lines, ` +
              `${takenQueries.length} taken`);
}

async function barIdle(page) {
  await page.waitForFunction(() => {
    const bar = document.getElementById('bar');
    return bar.classList.contains('idle') && getComputedStyle(bar).opacity === '0';
  }, {timeout: 20000});
}

// A screenshot of the window, decoded.
async function windowPixels(page) {
  const shot = await page.screenshot({encoding: 'base64'});
  return decodePng(page, `data:image/png;base64,${shot}`);
}

// On a phone's screen the picture keeps its 4:3 shape: each window pixel
// well inside one enlarged picture pixel shows that pixel, and any band
// beside the picture is black.
async function checkFit(browser, base, fit, kind = 'full') {
  const run = runs[0];
  const page = await openPage(browser, kind, phone);
  await drawnPage(page, base, `${runQuery(run)}${fit ? `&fit=${fit}` : ''}`, run.frames);
  await barIdle(page);
  const shot = await windowPixels(page);
  const expected = toolFrame(run);
  check(shot.width === phone.width && shot.height === phone.height, `fit ${fit}: the screenshot is ${shot.width}x${shot.height}`);
  const scale = (fit === 'contain' ? Math.min : Math.max)(phone.width / 320, phone.height / 240);
  const left = (phone.width - 320 * scale) / 2, top = (phone.height - 240 * scale) / 2;
  let compared = 0;
  for (let y = 0; y < phone.height; ++y) {
    for (let x = 0; x < phone.width; ++x) {
      const sx = (x + 0.5 - left) / scale, sy = (y + 0.5 - top) / scale;
      const at = 4 * (y * phone.width + x);
      const got = shot.rgba.slice(at, at + 3);
      let want;
      if (sx < 0 || sy < 0 || sx >= 320 || sy >= 240) {
        if (sx > -0.1 && sy > -0.1 && sx < 320.1 && sy < 240.1) continue;
        want = [0, 0, 0];
      } else {
        // Near a boundary between two picture pixels either may show.
        const near = (v) => Math.abs(v - Math.round(v)) * scale < 0.75;
        if (near(sx) || near(sy)) continue;
        const i = 4 * (Math.floor(sy) * 320 + Math.floor(sx));
        want = [expected.pixels[i + 2], expected.pixels[i + 1], expected.pixels[i]];
      }
      compared += 1;
      check(got.every((v, k) => v === want[k]),
          `fit ${fit || 'cover'} at 390x844: window pixel (${x}, ${y}) is ${got}, expected ${want} ` +
          `(the picture ${(320 * scale).toFixed(1)}x${(240 * scale).toFixed(1)} at ${left.toFixed(1)}, ${top.toFixed(1)})`);
    }
  }
  check(compared > phone.width * phone.height / 5, `fit ${fit}: only ${compared} pixels compared`);
  await page.close();
  console.log(`${kind} browser, fit ${fit || 'cover (the default)'} at 390x844: the picture ${(320 * scale).toFixed(1)}x` +
              `${(240 * scale).toFixed(1)} keeps its shape, ${compared} window pixels checked`);
}

async function fullScreen(page) {
  return page.evaluate(() => document.fullscreenElement !== null);
}

// A tap on the hidden bar's screen shows the bar and nothing more; a tap
// while it shows, or its button, goes full screen; a mouse's click (it has
// moved, which shows the bar) and a key go full screen; Escape leaves.
async function checkTaps(browser, base) {
  const page = await openPage(browser, 'full', phone);
  await drawnPage(page, base, 'counter=0:0&frames=3', 3);
  const leave = async (how) => {
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => document.fullscreenElement === null, {timeout: 10000});
    await barIdle(page);
    check(!await fullScreen(page), `${how}: still full screen`);
  };
  await barIdle(page);
  await page.touchscreen.tap(195, 300);
  await sleep(500);
  check(!await fullScreen(page), 'the first tap went full screen');
  check(await page.$eval('#bar', (bar) => !bar.classList.contains('idle')), 'the first tap did not show the bar');
  await page.touchscreen.tap(195, 300);
  await page.waitForFunction(() => document.fullscreenElement !== null, {timeout: 10000});
  await leave('the second tap');
  await page.touchscreen.tap(195, 300);
  const button = await page.$eval('#full', (e) => {
    const box = e.getBoundingClientRect();
    return {x: box.x + box.width / 2, y: box.y + box.height / 2};
  });
  await page.touchscreen.tap(button.x, button.y);
  await page.waitForFunction(() => document.fullscreenElement !== null, {timeout: 10000});
  await leave("the bar's button");
  await page.close();

  const desk = await openPage(browser, 'full', windows[0]);
  await drawnPage(desk, base, 'counter=0:0&frames=3', 3);
  await desk.click('canvas');
  await desk.waitForFunction(() => document.fullscreenElement !== null, {timeout: 10000});
  await desk.keyboard.press('Escape');
  await desk.waitForFunction(() => document.fullscreenElement === null, {timeout: 10000});
  await desk.keyboard.press('f');
  await desk.waitForFunction(() => document.fullscreenElement !== null, {timeout: 10000});
  await desk.keyboard.press('Escape');
  await desk.waitForFunction(() => document.fullscreenElement === null, {timeout: 10000});
  await desk.close();
  console.log("a tap shows the bar, a second tap or the bar's button goes full screen; a click and a key do, Escape leaves");
}

// The screen wake lock, recorded by a stand-in for the browser's: taken
// while the page shows, released when it is hidden, taken again on return.
async function checkWakeLock(browser, base) {
  const page = await openPage(browser, 'full', windows[0]);
  await page.evaluateOnNewDocument(() => {
    window.wakeLocks = [];
    window.pageVisibility = 'visible';
    Object.defineProperty(Document.prototype, 'visibilityState', {get: () => window.pageVisibility});
    const wakeLock = {
      request(type) {
        const sentinel = new EventTarget();
        sentinel.released = false;
        sentinel.release = async () => {
          if (sentinel.released) return;
          sentinel.released = true;
          window.wakeLocks.push('release');
          sentinel.dispatchEvent(new Event('release'));
        };
        window.wakeLocks.push(`request ${type}`);
        return Promise.resolve(sentinel);
      },
    };
    Object.defineProperty(Navigator.prototype, 'wakeLock', {get: () => wakeLock});
  });
  await drawnPage(page, base, 'counter=0:0&frames=3', 3);
  const become = async (visibility) => {
    await page.evaluate((value) => {
      window.pageVisibility = value;
      document.dispatchEvent(new Event('visibilitychange'));
    }, visibility);
    await sleep(100);
  };
  await become('hidden');
  await become('hidden');
  await become('visible');
  await become('visible');
  const locks = await page.evaluate(() => window.wakeLocks.join(', '));
  check(locks === 'request screen, release, request screen', `the wake lock went: ${locks}`);
  await page.close();
  console.log(`the screen wake lock: ${locks}`);
}

// While the bar shows, the link stays where it is as the caption's digits
// change; once the bar hides, the caption is left alone until it shows.
async function checkBar(browser, base) {
  const page = await openPage(browser, 'full', windows[1]);
  await page.goto(`${base}/sinecloud.html?counter=0x12345678:1000003&time-step=3`);
  await page.waitForFunction(() => !document.getElementById('share').hidden, {timeout: 20000});
  const seen = [];
  for (let i = 0; i < 60; ++i) {
    await page.mouse.move(100 + i, 100);
    const sample = await page.evaluate(() => ({
      caption: document.getElementById('statistics').textContent,
      hidden: document.getElementById('share').hidden,
      left: document.getElementById('share').getBoundingClientRect().left,
    }));
    if (!sample.hidden) seen.push(sample);
    await sleep(50);
  }
  const lengths = new Set(seen.map((s) => s.caption.length));
  const lefts = new Set(seen.map((s) => s.left));
  check(new Set(seen.map((s) => s.caption)).size >= 10, `the caption hardly changed: ${seen.map((s) => s.caption)}`);
  check(lengths.size >= 2, `the caption kept one length: ${seen[0].caption}`);
  check(lefts.size === 1, `the link moved: ${[...lefts]} for captions ${seen.map((s) => s.caption).join(' | ')}`);
  await barIdle(page);
  const resting = await page.$eval('#statistics', (e) => e.textContent);
  await sleep(700);
  const later = await page.$eval('#statistics', (e) => e.textContent);
  check(later === resting, `the hidden bar's caption changed from "${resting}" to "${later}"`);
  await page.mouse.move(300, 300);
  await page.waitForFunction((old) => document.getElementById('statistics').textContent !== old, {timeout: 5000}, resting);
  check(page.problems.length === 0, `the page reported: ${page.problems.join('; ')}`);
  await page.close();
  console.log(`the bar: the link stays at x = ${[...lefts][0]} through ${lengths.size} caption lengths; ` +
              'hidden, its caption rests, and shown again it moves on');
}

// Opened from the file itself, as a person may open the unpacked zip: no
// worker there, the core runs on the page's thread.
async function checkFromFile(browser) {
  const page = await openPage(browser, 'full', windows[0]);
  await drawn(page, `file://${path.resolve(siteDir)}/index.html?counter=0:0&frames=3`, 3);
  const statistics = await page.$eval('#statistics', (e) => e.textContent);
  check(/^#1 \[00000000\]/.test(statistics), `from a file the page shows "${statistics}"`);
  check(page.problems.length === 0, `from a file the page reported: ${page.problems.join('; ')}`);
  await page.close();
  console.log(`from a file: "${statistics}"`);
}

async function screenshots(browser, base, kind = 'full') {
  const run = runs[0];
  for (const size of windows) {
    const page = await openPage(browser, kind, size);
    await drawnPage(page, base, runQuery(run), run.frames);
    await barIdle(page);
    const file = path.join(work, `window-${size.width}x${size.height}.png`);
    await page.screenshot({path: file});
    await page.close();
    console.log(file);
  }
}

// A WebGL context lost while the frames come and then restored: the page
// draws on, and its last frame is the tool's.
async function checkLostContext(browser, base, kind) {
  const run = {counter: '0x12345678:1000003', frames: 150, timeStep: '2'};
  const what = `${kind} browser, its WebGL context lost and restored`;
  const page = await openPage(browser, kind, windows[0]);
  await page.goto(`${base}/sinecloud.html?${runQuery(run)}`);
  await page.waitForFunction(() => document.getElementById('statistics').textContent.startsWith('#'), {timeout: 60000});
  await page.inWorker("(self.loseContext = self.webgl.getExtension('WEBGL_lose_context')).loseContext()");
  await sleep(300);
  check(await page.inWorker('self.webgl.isContextLost()'), `${what}: the context was not lost`);
  await page.inWorker('self.loseContext.restoreContext()');
  const early = await page.evaluate(() => document.body.dataset.framesDrawn);
  check(early === undefined, `${what}: the run ended before the context came back`);
  await page.waitForFunction((n) => document.body.dataset.framesDrawn === String(n), {timeout: 60000}, run.frames);
  await expectCanvas(page, toolFrame(run), what, kind);
  check(page.problems.length === 0, `${what}: the page reported: ${page.problems.join('; ')}`);
  await page.close();
  console.log(`${what}: the last frame is the tool's`);
}

// The WebGL path, in a Chromium whose WebGL is drawn in software: the
// frames, the picture's shape, a lost context, and the screenshots.
async function checkWebGL(browser, base, served) {
  const probe = await browser.newPage();
  const webgl = await probe.evaluate(() => document.createElement('canvas').getContext('webgl') !== null);
  await probe.close();
  if (!webgl) return false;
  for (const run of runs) await checkRun(browser, base, served, run, 'webgl', {thread: 'worker', loader: '/sinecloud-simd128.js'});
  await checkRun(browser, base, served, runs[1], 'webglNoWorker', {thread: 'page', loader: '/sinecloud-simd128.js'});
  await checkFit(browser, base, '', 'webgl');
  await checkFit(browser, base, 'contain', 'webglNoWorker');
  await checkLostContext(browser, base, 'webgl');
  await checkLostContext(browser, base, 'webglNoWorker');
  await screenshots(browser, base, 'webgl');
  return true;
}

async function main() {
  const {server, base, served} = await serveFolder(path.resolve(siteDir));
  const {browser, close} = await launchChromium();
  const limit = setTimeout(() => {
    console.error(`FAIL: not done within ${TimeLimit / 1000} s`);
    browser.process()?.kill('SIGKILL');
    process.exit(1);
  }, TimeLimit);
  try {
    if (mode === 'webgl') {
      if (!await checkWebGL(browser, base, served)) {
        console.log('this Chromium has no WebGL: skipped');
        skipped = true;
      }
      return;
    }
    for (const run of runs) await checkRun(browser, base, served, run, 'full', {thread: 'worker', loader: '/sinecloud-simd128.js'});
    await checkRun(browser, base, served, runs[1], 'noSimd', {thread: 'worker', loader: '/sinecloud.js'});
    await checkRun(browser, base, served, runs[0], 'noWorker', {thread: 'page', loader: '/sinecloud-simd128.js'});
    await checkQueries(browser, base, 'full');
    await checkQueries(browser, base, 'noWorker');
    await checkFit(browser, base, '');
    await checkFit(browser, base, 'contain');
    await checkTaps(browser, base);
    await checkWakeLock(browser, base);
    await checkBar(browser, base);
    await checkFromFile(browser);
    await screenshots(browser, base);
  } finally {
    clearTimeout(limit);
    await close();
    server.close();
  }
}

main().then(() => process.exit(skipped ? 77 : 0), (error) => {
  console.error(`FAIL: ${error.message}`);
  process.exit(1);
});
