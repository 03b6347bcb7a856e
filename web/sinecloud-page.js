// The page: the core's frames into the canvas 30 times a second, the
// statistics line and a link to the attractor on show. The core runs in a
// worker that draws into the canvas itself, so the page's own thread stays
// idle; where a browser has no worker canvas (or the page is opened from a
// file, where workers are refused) it runs here. This one script is both:
// the page loads it, and the worker loads it again. From the address:
//   ?counter=START:STEP   the counter values the generator reads, in turn
//   ?frames=N             exactly N frames, then it stops
//   ?time-step=S          a fixed clock, S more each frame (units of 1/70 s)
//   ?fit=contain          the whole picture, letterboxed (else it fills the
//                         window and the overflow is cropped)
'use strict';

const FrameInterval = 1000 / 30;
const TickWobble = 4;
const IdleMilliseconds = 3000;
const PictureWidth = 320;
const PictureHeight = 240;

// The smallest module with a SIMD128 instruction (i8x16.popcnt of a splat):
// a browser that validates it runs the SIMD build of the core.
const SimdProbe = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 10, 1, 8, 0, 65,
  0, 253, 15, 253, 98, 11]);

function coreScript() {
  return typeof WebAssembly === 'object' && WebAssembly.validate(SimdProbe) ? 'sinecloud-simd.js' : 'sinecloud.js';
}

// The frames, wherever the core runs: settings from the address, `report`
// told of captions (while `showing` holds, and at the end), the link's seed,
// problems and the end of a ?frames run.
function runCore(core, canvas, settings, report) {
  const problems = [];
  if (settings.counter !== null && !core.ccall('PageSetCounter', 'number', ['string'], [settings.counter]))
    problems.push(`counter "${settings.counter}" is not START:STEP`);
  if (settings.timeStep !== null && !core.ccall('PageSetTimeStep', 'number', ['string'], [settings.timeStep]))
    problems.push(`time-step "${settings.timeStep}" is not a number`);
  if (problems.length > 0) {
    report({problems});
    return {show() {}};
  }
  const context = canvas.getContext('2d', {alpha: false});
  // The core writes RGBA straight into the image's bytes: no copy.
  let image = null;
  const frame = (milliseconds) => {
    const rgba = core._PageFrame(milliseconds);
    if (image === null || image.data.buffer !== core.HEAPU8.buffer)
      image = new ImageData(new Uint8ClampedArray(core.HEAPU8.buffer, rgba, 4 * PictureWidth * PictureHeight),
          PictureWidth, PictureHeight);
    context.putImageData(image, 0, 0);
  };

  let showing = true;
  let caption = '';
  let seed = -1;
  const tell = (always) => {
    const shown = core._PageShownSeed();
    if (shown !== seed) {
      seed = shown;
      report({seed});
    }
    if (!showing && !always) return;
    const text = core.UTF8ToString(core._PageCaption());
    if (text !== caption) {
      caption = text;
      report({caption});
    }
  };

  // Frames at 30 a second by the page's clock, on every other tick of a
  // 60 Hz display, whose ticks wobble by a little; a late frame does not
  // try to catch up.
  const nextTick = typeof requestAnimationFrame === 'function' ? requestAnimationFrame :
    (callback) => setTimeout(() => callback(performance.now()), FrameInterval / 2);
  const origin = performance.now();
  let next = origin;
  let drawn = 0;
  const tick = (now) => {
    if (now >= next - TickWobble) {
      frame(now - origin);
      drawn += 1;
      tell(drawn === settings.frames);
      next += FrameInterval;
      if (now - next > FrameInterval) next = now;
    }
    if (drawn < settings.frames) nextTick(tick);
    else report({done: drawn});
  };
  nextTick(tick);
  return {
    show(value) {
      showing = value;
      if (showing) tell(true);
    },
  };
}

// The worker: the canvas and settings come in the first message, whether
// the bar shows in the later ones.
function serveAsWorker() {
  let run = null;
  let showing = true;
  self.onmessage = (event) => {
    const message = event.data;
    if (run !== null) {
      showing = message.showing;
      run.show(showing);
      return;
    }
    importScripts(message.script);
    run = {show() {}};
    createSinecloud().then((core) => {
      run = runCore(core, message.canvas, message.settings, (news) => self.postMessage(news));
      run.show(showing);
    });
  };
}

// The address's settings, and what in it is wrong.
function readAddress() {
  const query = new URLSearchParams(location.search);
  const framesText = query.get('frames');
  const frames = framesText === null ? Infinity : Number(framesText);
  const fit = query.get('fit') || 'cover';
  const problems = [];
  if (!(Number.isInteger(frames) && frames >= 1) && frames !== Infinity)
    problems.push(`frames "${framesText}" is not a whole number`);
  if (fit !== 'cover' && fit !== 'contain') problems.push(`fit "${fit}" is not cover or contain`);
  return {settings: {counter: query.get('counter'), timeStep: query.get('time-step'), frames}, fit, problems};
}

function goFullScreen() {
  if (!document.fullscreenElement && document.documentElement.requestFullscreen)
    document.documentElement.requestFullscreen().catch(() => {});
}

// The bar fades once the pointer rests. A tap on the picture shows it, and
// a tap while it shows (or its button, or a key) goes full screen; a mouse
// shows it by moving, so its click goes full screen at once.
function controlBar(bar, onShowing) {
  let timer = 0;
  const wake = () => {
    if (bar.classList.contains('idle')) onShowing(true);
    bar.classList.remove('idle');
    clearTimeout(timer);
    timer = setTimeout(() => {
      bar.classList.add('idle');
      onShowing(false);
    }, IdleMilliseconds);
  };
  window.addEventListener('pointermove', (event) => {
    if (event.pointerType === 'mouse') wake();
  });
  window.addEventListener('click', (event) => {
    if (event.target.closest('a')) return;
    const hidden = bar.classList.contains('idle');
    wake();
    if (!hidden || event.target.closest('#full')) goFullScreen();
  });
  window.addEventListener('keydown', (event) => {
    if (event.key === 'Escape') {
      if (document.fullscreenElement) document.exitFullscreen();
      return;
    }
    goFullScreen();
  });
  wake();
}

// The screen stays on while the page shows (full screen or not); the lock
// goes when the page is hidden and is taken again when it shows.
function holdScreenAwake() {
  if (!navigator.wakeLock) return;
  let lock = null;
  const update = () => {
    if (document.visibilityState === 'visible' && lock === null) {
      lock = navigator.wakeLock.request('screen');
      lock.then((sentinel) => sentinel.addEventListener('release', () => { lock = null; }), () => { lock = null; });
    } else if (document.visibilityState !== 'visible' && lock !== null) {
      lock.then((sentinel) => sentinel.release(), () => {});
      lock = null;
    }
  };
  document.addEventListener('visibilitychange', update);
  document.addEventListener('fullscreenchange', update);
  update();
}

function startPage() {
  const statistics = document.getElementById('statistics');
  const share = document.getElementById('share');
  const canvas = document.getElementById('picture');
  const {settings, fit, problems} = readAddress();
  canvas.classList.add(fit);
  holdScreenAwake();
  const report = (news) => {
    if (news.problems) statistics.textContent = news.problems.join('; ');
    if (news.caption !== undefined) statistics.textContent = news.caption;
    if (news.seed !== undefined) {
      share.hidden = news.seed < 0;
      if (news.seed >= 0) share.href = `?counter=0x${news.seed.toString(16).toUpperCase().padStart(8, '0')}:0`;
    }
    // A ?frames run marks its end, for whoever waits on it.
    if (news.done !== undefined) document.body.dataset.framesDrawn = String(news.done);
  };
  let run = {show() {}};
  let showing = true;
  controlBar(document.getElementById('bar'), (value) => {
    showing = value;
    run.show(showing);
  });
  if (problems.length > 0) {
    report({problems});
    return;
  }
  const script = coreScript();
  if (typeof Worker === 'function' && canvas.transferControlToOffscreen && location.protocol !== 'file:') {
    const worker = new Worker(document.currentScript.src);
    const offscreen = canvas.transferControlToOffscreen();
    worker.onmessage = (event) => report(event.data);
    worker.onerror = (event) => report({problems: [`the core's worker failed: ${event.message}`]});
    worker.postMessage({script: new URL(script, location.href).href, canvas: offscreen, settings}, [offscreen]);
    run = {show: (value) => worker.postMessage({showing: value})};
    run.show(showing);
    return;
  }
  const element = document.createElement('script');
  element.src = script;
  element.onload = () => createSinecloud().then((core) => {
    run = runCore(core, canvas, settings, report);
    run.show(showing);
  });
  document.body.appendChild(element);
}

if (typeof document === 'undefined') serveAsWorker();
else startPage();
