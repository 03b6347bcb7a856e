// The page: the core's frames into the canvas 30 times a second, the
// statistics line, a link to the attractor on show and one that saves the
// picture with its recipe (as s does; sinecloud-save.js writes the PNG).
// The core runs in a worker that draws into the canvas itself (through
// WebGL where a GPU draws it, else 2D), so the page's own thread stays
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
  return typeof WebAssembly === 'object' && WebAssembly.validate(SimdProbe) ? 'sinecloud-simd128.js' : 'sinecloud.js';
}

// The query's values go to the core's option rows through a buffer of its
// own, never the stack: a value longer than the buffer is cut there, and
// the core, told its whole length, refuses it. The lines of what was
// refused, none when the page may start.
function readQuery(core, query) {
  const problems = [];
  const buffer = core._PageValue();
  const capacity = core._PageValueCapacity();
  for (let row = 0; row < core._PageOptionCount(); ++row) {
    const value = query.get(core.UTF8ToString(core._PageOptionName(row)));
    if (value === null) continue;
    const written = core.stringToUTF8(value, buffer, capacity);
    if (!core._PageSetOption(row, written, core.lengthBytesUTF8(value)))
      problems.push(core.UTF8ToString(core._PageMessage()));
  }
  if (problems.length === 0 && !core._PageStart()) problems.push(core.UTF8ToString(core._PageMessage()));
  return problems;
}

const WebGLSettings = {alpha: false, antialias: false, depth: false, stencil: false, preserveDrawingBuffer: false,
  failIfMajorPerformanceCaveat: true};

// Readies a WebGL context to show the core's words: a square over the
// canvas, the picture's first row at its top, and the texture the words go
// into, taken nearest. False where the program does not link.
function readyWebGL(gl) {
  const shader = (type, source) => {
    const made = gl.createShader(type);
    gl.shaderSource(made, source);
    gl.compileShader(made);
    return made;
  };
  const program = gl.createProgram();
  gl.attachShader(program, shader(gl.VERTEX_SHADER, `attribute vec2 corner; varying vec2 place;
    void main() { place = vec2(corner.x, 1.0 - corner.y); gl_Position = vec4(2.0 * corner - 1.0, 0.0, 1.0); }`));
  // The words' bytes are blue, green, red and intensity.
  gl.attachShader(program, shader(gl.FRAGMENT_SHADER, `precision mediump float; uniform sampler2D words;
    varying vec2 place; void main() { gl_FragColor = vec4(texture2D(words, place).bgr, 1.0); }`));
  gl.bindAttribLocation(program, 0, 'corner');
  gl.linkProgram(program);
  if (!gl.getProgramParameter(program, gl.LINK_STATUS)) return false;
  gl.useProgram(program);
  gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
  gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([0, 0, 1, 0, 0, 1, 1, 1]), gl.STATIC_DRAW);
  gl.enableVertexAttribArray(0);
  gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
  gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());
  for (const [name, value] of [[gl.TEXTURE_MIN_FILTER, gl.NEAREST], [gl.TEXTURE_MAG_FILTER, gl.NEAREST],
    [gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE], [gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE]])
    gl.texParameteri(gl.TEXTURE_2D, name, value);
  gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, PictureWidth, PictureHeight, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
  return true;
}

// Whether a GPU draws WebGL and it readies, asked of a canvas of its own,
// as a canvas that gave a WebGL context gives no other. Chromium offers its
// software WebGL even with failIfMajorPerformanceCaveat, so its renderer's
// name tells.
function gpuWebGL() {
  const probe = typeof OffscreenCanvas === 'function' ? new OffscreenCanvas(1, 1) : document.createElement('canvas');
  const gl = probe.getContext('webgl', WebGLSettings);
  if (gl === null) return false;
  const info = gl.getExtension('WEBGL_debug_renderer_info');
  const renderer = String(gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER));
  const usable = !/swiftshader|llvmpipe|softpipe|software|basic render/i.test(renderer) && readyWebGL(gl);
  const lose = gl.getExtension('WEBGL_lose_context');
  if (lose) lose.loseContext();
  return usable;
}

// Shows the core's frames on the canvas. WebGL takes the core's words as
// they are, one texture upload a frame, the shader putting red and blue in
// their places; it is used only where a GPU draws it (a software WebGL
// costs twice what a 2D canvas does), and on a lost context the frames
// wait until it is restored. Else a 2D canvas takes the RGBA bytes the
// core writes into the ImageData it puts.
function framePainter(canvas, core) {
  const gl = gpuWebGL() ? canvas.getContext('webgl', WebGLSettings) : null;
  if (gl === null) {
    const context = canvas.getContext('2d', {alpha: false});
    let image = null;
    return {kind: '2d', draw() {
      const rgba = core._PageRgba();
      if (image === null || image.data.buffer !== core.HEAPU8.buffer)
        image = new ImageData(new Uint8ClampedArray(core.HEAPU8.buffer, rgba, 4 * PictureWidth * PictureHeight),
            PictureWidth, PictureHeight);
      context.putImageData(image, 0, 0);
    }};
  }
  canvas.addEventListener('webglcontextlost', (event) => event.preventDefault());
  canvas.addEventListener('webglcontextrestored', () => readyWebGL(gl));
  readyWebGL(gl);
  return {kind: 'webgl', draw(words) {
    gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, PictureWidth, PictureHeight, gl.RGBA, gl.UNSIGNED_BYTE,
        new Uint8Array(core.HEAPU8.buffer, words, 4 * PictureWidth * PictureHeight));
    gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
  }};
}

// The frames, wherever the core runs: the address's query read by the core,
// `report` told of captions (while `showing` holds, and at the end), the
// link's seed, problems and the end of a ?frames run.
function runCore(core, canvas, search, report) {
  const problems = readQuery(core, new URLSearchParams(search));
  if (problems.length > 0) {
    report({problems});
    return {show() {}};
  }
  const frames = core._PageFrames() || Infinity;
  const painter = framePainter(canvas, core);
  report({painter: painter.kind});
  const frame = (milliseconds) => painter.draw(core._PageFrame(milliseconds));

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
      tell(drawn === frames);
      next += FrameInterval;
      if (now - next > FrameInterval) next = now;
    }
    if (drawn < frames) nextTick(tick);
    else report({done: drawn});
  };
  nextTick(tick);
  return {
    show(value) {
      showing = value;
      if (showing) tell(true);
    },
    // The frame on show and its recipe, copied at once, before the next
    // frame replaces them.
    save() {
      if (drawn === 0) return;
      const name = core.UTF8ToString(core._PageRecipe());
      const copy = (at, size) => core.HEAPU8.slice(at, at + size);
      report({saved: {name, rgba: copy(core._PageRgba(), 4 * PictureWidth * PictureHeight),
        head: copy(core._PageRecipeHead(), core._PageRecipeHeadSize()),
        state: copy(core._PageRecipeState(), core._PageRecipeStateSize())}});
    },
  };
}

// The worker: the canvas and the query come in the first message, whether
// the bar shows or a save in the later ones.
function serveAsWorker() {
  let run = null;
  let showing = true;
  self.onmessage = (event) => {
    const message = event.data;
    if (run !== null) {
      if (message.save) {
        if (run.save) run.save();
        return;
      }
      showing = message.showing;
      run.show(showing);
      return;
    }
    importScripts(message.script);
    run = {show() {}};
    createSinecloud().then((core) => {
      run = runCore(core, message.canvas, message.search, (news) => self.postMessage(news));
      run.show(showing);
    });
  };
}

// How the picture fits the window, from the address (the core reads the
// rest); a problem's line for any other value.
function readFit() {
  const fit = new URLSearchParams(location.search).get('fit');
  if (fit === null || fit === 'cover' || fit === 'contain') return {fit: fit || 'cover', problems: []};
  const shown = fit.length > 60 ? `${fit.slice(0, 60)}... (${fit.length} bytes)` : fit;
  return {fit: 'cover', problems: [`fit: '${shown}' is not cover or contain`]};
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
    if (event.key === 's') return;  // saves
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
  const {fit, problems} = readFit();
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
    if (news.painter) document.body.dataset.painter = news.painter;
    if (news.saved) downloadPicture(news.saved).then((name) => { document.body.dataset.saved = name; });
  };
  let run = {show() {}};
  const save = () => {
    if (run.save) run.save();
  };
  document.getElementById('save').addEventListener('click', (event) => {
    event.preventDefault();
    save();
  });
  window.addEventListener('keydown', (event) => {
    if (event.key === 's') save();
  });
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
    worker.postMessage({script: new URL(script, location.href).href, canvas: offscreen, search: location.search},
        [offscreen]);
    run = {show: (value) => worker.postMessage({showing: value}), save: () => worker.postMessage({save: true})};
    run.show(showing);
    return;
  }
  const element = document.createElement('script');
  element.src = script;
  element.onload = () => createSinecloud().then((core) => {
    run = runCore(core, canvas, location.search, report);
    run.show(showing);
  });
  document.body.appendChild(element);
}

if (typeof document === 'undefined') serveAsWorker();
else startPage();
