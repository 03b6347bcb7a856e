// The page: the core's frames into the canvas 30 times a second, the
// statistics line and a link to the attractor on show, full screen on a
// click or a key. From the address:
//   ?counter=START:STEP   the counter values the generator reads, in turn
//   ?frames=N             exactly N frames, then it stops
//   ?time-step=S          a fixed clock, S more each frame (units of 1/70 s)
'use strict';

const FrameInterval = 1000 / 30;
const TickWobble = 4;
const IdleMilliseconds = 3000;

function showIdleBar(bar) {
  let timer = 0;
  const wake = () => {
    bar.classList.remove('idle');
    clearTimeout(timer);
    timer = setTimeout(() => bar.classList.add('idle'), IdleMilliseconds);
  };
  window.addEventListener('mousemove', wake);
  wake();
}

function enterFullScreen(event) {
  if (event.target.closest && event.target.closest('a')) return;
  if (event.key === 'Escape') {
    if (document.fullscreenElement) document.exitFullscreen();
    return;
  }
  if (!document.fullscreenElement && document.documentElement.requestFullscreen)
    document.documentElement.requestFullscreen().catch(() => {});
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

function start(core) {
  const statistics = document.getElementById('statistics');
  const share = document.getElementById('share');
  const context = document.getElementById('picture').getContext('2d');
  const image = context.createImageData(320, 240);
  const problems = readQuery(core, new URLSearchParams(location.search));
  if (problems.length > 0) {
    statistics.textContent = problems.join('; ');
    return;
  }
  const frames = core._PageFrames() || Infinity;

  let drawn = 0;
  let shownSeed = -1;
  const origin = performance.now();
  // What a frame costs the page, for the benchmark: frames, their time, and
  // when the first and the last began.
  const cost = window.sinecloudFrameCost = {frames: 0, milliseconds: 0, first: 0, last: 0};
  const draw = (now) => {
    const began = performance.now();
    if (cost.frames === 0) cost.first = began;
    cost.last = began;
    const rgba = core._PageFrame(now - origin);
    image.data.set(core.HEAPU8.subarray(rgba, rgba + image.data.length));
    context.putImageData(image, 0, 0);
    cost.milliseconds += performance.now() - began;
    cost.frames += 1;
    drawn += 1;
    statistics.textContent = core.UTF8ToString(core._PageCaption());
    const seed = core._PageShownSeed();
    if (seed !== shownSeed) {
      shownSeed = seed;
      share.hidden = seed < 0;
      if (seed >= 0) share.href = `?counter=0x${seed.toString(16).toUpperCase().padStart(8, '0')}:0`;
    }
  };

  // Frames at 30 a second by the page's clock, on every other tick of a
  // 60 Hz display, whose ticks wobble by a little; a late frame does not
  // try to catch up.
  let next = performance.now();
  const tick = (now) => {
    if (now >= next - TickWobble) {
      draw(now);
      next += FrameInterval;
      if (now - next > FrameInterval) next = now;
    }
    if (drawn < frames) requestAnimationFrame(tick);
    else document.body.dataset.framesDrawn = String(drawn);
  };
  requestAnimationFrame(tick);
}

showIdleBar(document.getElementById('bar'));
window.addEventListener('click', enterFullScreen);
window.addEventListener('keydown', enterFullScreen);
createSinecloud().then(start);
