// The page in headless Chromium, in one run: the frame's cost (the core and
// the canvas) against the 33.3 ms that 30 frames a second allow, and the
// frame rate held, at CPU throttling 1x, 4x and 6x; then the share of a
// core that all of Chromium's processes take while the page shows at 30
// frames a second, with the core in its worker and on the page's thread.
// Chromium throttles the page's thread only, never a worker, so the
// throttled runs hide Worker from the page, which then runs the core on its
// own thread (as a browser without workers does). The page carries no
// meter: this script wraps requestAnimationFrame and the canvas's draw before
// the page's or the worker's scripts run.
//   NODE_PATH=.deps/puppeteer/node_modules node bench/web_frame_bench.js [SITE_DIR] [FRAMES] [SECONDS]
// With --against OTHER_SITE_DIR [ROUNDS] after them, it instead runs the
// page at 1x and 6x on the core's thread for the two sites alternately,
// ROUNDS times (default 3), with the spread of the 6x frames: a before and
// after in one run, as the machine's speed drifts between runs.
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const {serveFolder, launchChromium, drawnPage, inEveryThread, softwareWebGL} = require('../tests/web/chromium.js');

const siteDir = path.resolve(process.argv[2] || 'build/web/web/site');
const frames = Number(process.argv[3] || 300);
const seconds = Number(process.argv[4] || 20);
const against = process.argv[5] === '--against' ? path.resolve(process.argv[6]) : null;
const rounds = Number(process.argv[7] || 3);
const Budget = 1000 / 30;
const query = 'counter=0x12345678:1000003';

// Installed in the page and in the worker: each animation callback that
// draws a frame counts, with its time.
function installMeter() {
  const meter = self.frameMeter = {frames: 0, milliseconds: 0, first: 0, last: 0, each: []};
  let drew = false;
  for (const [name, method] of [['CanvasRenderingContext2D', 'putImageData'],
    ['OffscreenCanvasRenderingContext2D', 'putImageData'], ['WebGLRenderingContext', 'drawArrays']]) {
    const type = self[name];
    if (!type) continue;
    const draw = type.prototype[method];
    type.prototype[method] = function(...args) {
      drew = true;
      return draw.apply(this, args);
    };
  }
  const request = self.requestAnimationFrame;
  if (!request) return;
  self.requestAnimationFrame = (callback) => request.call(self, (now) => {
    const began = performance.now();
    drew = false;
    callback(now);
    if (!drew) return;
    if (meter.frames === 0) meter.first = began;
    meter.last = began;
    meter.milliseconds += performance.now() - began;
    meter.each.push(performance.now() - began);
    meter.frames += 1;
  });
}

function hideWorker() {
  delete window.Worker;
}

// The core's frame replaced by the first one again: the page as it is,
// drawing 30 frames a second, without the core's work.
function standInCore() {
  let made;
  Object.defineProperty(self, 'createSinecloud', {
    configurable: true,
    get: () => made,
    set(create) {
      made = (...args) => create(...args).then((core) => {
        const frame = core._PageFrame;
        let words = 0;
        // Emscripten's export replaces itself on its first call: not this one.
        Object.defineProperty(core, '_PageFrame', {
          get: () => (milliseconds) => (words === 0 ? (words = frame(milliseconds)) : words),
          set() {},
        });
        return core;
      });
    },
  });
}

const Big = {width: 1280, height: 960};

// A page with the meter in it and in any worker it starts, and the set-ups
// of `kind` ({worker, webgl, standIn}); resolves to {page, meter(),
// thread()}, meter() reading the thread that drew.
async function meteredPage(browser, viewport, kind, rate) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  if (!kind.worker) await page.evaluateOnNewDocument(hideWorker);
  await page.emulateCPUThrottling(rate);
  const evaluate = await inEveryThread(page, [kind.webgl && softwareWebGL, kind.standIn && standInCore, installMeter]
    .filter(Boolean));
  let inWorker = false;
  page.on('workercreated', () => { inWorker = true; });
  return {page, meter: () => evaluate('self.frameMeter'), thread: () => (inWorker ? 'worker' : 'page')};
}

const describe = (kind, thread) =>
  `${thread}${kind.webgl ? ', software WebGL' : ''}${kind.standIn ? ', stand-in core' : ''}` +
  `${kind.window ? `, ${kind.window.width} x ${kind.window.height} window` : ''}`;

async function frameCost(browser, base, rate, kind) {
  const {page, meter, thread} = await meteredPage(browser, Big, kind, rate);
  await drawnPage(page, `${base}/sinecloud.html?${query}&frames=${frames}`, frames, 900000);
  const cost = await meter();
  const mean = cost.milliseconds / cost.frames;
  console.log(`| ${rate}x | ${describe(kind, thread())} | ${cost.frames} | ${mean.toFixed(2)} ms | ` +
              `${(mean / Budget).toFixed(2)} | ${((cost.frames - 1) / ((cost.last - cost.first) / 1000)).toFixed(1)} |`);
  await page.close();
  return cost.each;
}

// The spread of a run's frames: a frame over the budget costs a display tick.
function spread(each) {
  const sorted = [...each].sort((a, b) => a - b);
  const at = (f) => sorted[Math.floor(f * (sorted.length - 1))].toFixed(1);
  return `median ${at(0.5)} ms, nine in ten under ${at(0.9)} ms, ${each.filter((t) => t > Budget).length} of ` +
         `${each.length} over ${Budget.toFixed(1)} ms`;
}

// The two sites alternately, at 1x and 6x with the core on the page's thread.
async function beforeAndAfter(browser) {
  const sites = [siteDir, against];
  const served = [];
  for (const dir of sites) served.push(await serveFolder(dir));
  try {
    console.log('| throttling | core on the thread of | frames | a frame | of 33.3 ms | frames a second |');
    console.log('|---|---|---|---|---|---|');
    for (let round = 0; round < rounds; ++round)
      for (let k = 0; k < sites.length; ++k) {
        console.log(`| ${sites[k]}, load ${os.loadavg()[0].toFixed(2)} | | | | | |`);
        await frameCost(browser, served[k].base, 1, {});
        const each = await frameCost(browser, served[k].base, 6, {});
        console.log(`| 6x spread: ${spread(each)} | | | | | |`);
      }
  } finally {
    for (const {server} of served) server.close();
  }
}

// Processor ticks of a process and all it started, by Chromium's kind of
// process.
function treeTicks(pid) {
  const ticks = {renderer: 0, 'gpu-process': 0, other: 0};
  const visit = (id) => {
    try {
      const stat = fs.readFileSync(`/proc/${id}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const type = (fs.readFileSync(`/proc/${id}/cmdline`, 'utf8').match(/--type=([a-z-]+)/) || [])[1];
      ticks[type in ticks ? type : 'other'] += Number(fields[11]) + Number(fields[12]);
      for (const task of fs.readdirSync(`/proc/${id}/task`))
        for (const child of fs.readFileSync(`/proc/${id}/task/${task}/children`, 'utf8').split(' ').filter(Boolean))
          visit(child);
    } catch {
      // It ended meanwhile.
    }
  };
  visit(pid);
  return ticks;
}

async function coreShare(browser, base, kind) {
  const {page, thread} = await meteredPage(browser, kind.window || Big, kind, 1);
  await page.goto(`${base}/sinecloud.html?${query}`);
  await new Promise((resolve) => setTimeout(resolve, 3000));
  const pid = browser.process().pid;
  const hz = 100;  // USER_HZ on Linux
  const before = treeTicks(pid), began = process.hrtime.bigint();
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  const after = treeTicks(pid), ended = process.hrtime.bigint();
  const part = (type) => (after[type] - before[type]) / hz / (Number(ended - began) / 1e9);
  const share = part('renderer') + part('gpu-process') + part('other');
  const percent = (value) => `${(100 * value).toFixed(1)}%`;
  console.log(`| ${describe(kind, thread())} | ${percent(share)} | ${percent(part('renderer'))} | ` +
              `${percent(part('gpu-process'))} | ${percent(part('other'))} |`);
  await page.close();
  return share;
}

async function main() {
  if (against !== null) {
    const {browser, close} = await launchChromium();
    try {
      await beforeAndAfter(browser);
    } finally {
      await close();
    }
    return;
  }
  const {server, base} = await serveFolder(siteDir);
  const {browser, close} = await launchChromium();
  try {
    console.log(`${os.cpus()[0].model}, ${os.cpus().length} cores, load ${os.loadavg()[0].toFixed(2)} at the start`);
    console.log(`\n${frames} frames of the page at 1280 x 960, golden run A's counter:\n`);
    console.log('| throttling | core on the thread of | frames | a frame | of 33.3 ms | frames a second |');
    console.log('|---|---|---|---|---|---|');
    await frameCost(browser, base, 1, {worker: true});
    await frameCost(browser, base, 1, {worker: true, webgl: true});
    for (const rate of [1, 4, 6]) await frameCost(browser, base, rate, {});
    console.log(`\nShare of a core, Chromium's processes, ${seconds} s at 30 frames a second, 1280 x 960 unless given:\n`);
    console.log('| core on the thread of | all | renderer | GPU process | browser and the rest |');
    console.log('|---|---|---|---|---|');
    const inWorker = await coreShare(browser, base, {worker: true});
    const onPage = await coreShare(browser, base, {});
    const standIn = await coreShare(browser, base, {worker: true, standIn: true});
    await coreShare(browser, base, {standIn: true});
    await coreShare(browser, base, {worker: true, standIn: true, window: {width: 320, height: 240}});
    await coreShare(browser, base, {worker: true, webgl: true});
    console.log(`\nthe worker's page takes ${(inWorker / onPage).toFixed(2)} times the share of the page-thread one; ` +
                `without the core's work, ${(standIn / inWorker).toFixed(2)} times its share; ` +
                `load ${os.loadavg()[0].toFixed(2)} at the end`);
  } finally {
    await close();
    server.close();
  }
}

main().catch((error) => {
  console.error(error.message);
  process.exit(1);
});
