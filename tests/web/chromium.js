// Headless Chromium for the page's test and benchmark: a static server on
// 127.0.0.1 that stops with its caller, and Chromium on a fresh profile,
// without its background traffic (and without its sandbox as root, where
// it refuses to start with one).
'use strict';

const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

const types = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm'};

// Serves the files of root; resolves to {server, base, served}, served
// listing the paths asked for, in order. Addresses of a few megabytes are
// let through, for the page's tests of long queries.
function serveFolder(root) {
  const served = [];
  const server = http.createServer({maxHeaderSize: 4 << 20}, (request, response) => {
    const name = path.normalize(decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname));
    served.push(name);
    const file = path.join(root, name);
    if (!file.startsWith(root) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, {'Content-Type': types[path.extname(file)] || 'application/octet-stream'});
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) =>
    server.listen(0, '127.0.0.1', () => resolve({server, base: `http://127.0.0.1:${server.address().port}`, served})));
}

// Resolves to {browser, close}; close also removes the profile.
async function launchChromium() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'sinecloud-chromium-'));
  // A container's small /dev/shm would crash it: its shared memory goes to /tmp.
  const args = ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update',
    '--disable-sync', '--disable-dev-shm-usage'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    userDataDir: profile,
    args,
  });
  const close = async () => {
    await browser.close();
    fs.rmSync(profile, {recursive: true, force: true});
  };
  return {browser, close};
}

// Loads the page with this query and waits until it has drawn its frames.
async function drawnPage(page, url, frames, timeout = 60000) {
  await page.goto(url);
  await page.waitForFunction((n) => document.body.dataset.framesDrawn === String(n), {timeout}, frames);
}

// Runs setUp (a function without arguments, or a list of them) in the page
// before its scripts and in each worker it starts before the worker's;
// resolves to a function that evaluates an expression in the last worker
// (or, without one, in the page) and resolves to its value.
async function inEveryThread(page, setUp) {
  const source = [].concat(setUp).map((f) => `(${f})();`).join('\n');
  await page.evaluateOnNewDocument(source);
  const session = await page.createCDPSession();
  let worker = null;
  session.on('Target.attachedToTarget', async (event) => {
    if (event.targetInfo.type !== 'worker') return;
    const attached = session.connection().session(event.sessionId);
    worker = attached;
    await attached.send('Runtime.evaluate', {expression: source});
    await attached.send('Runtime.runIfWaitingForDebugger');
  });
  await session.send('Target.setAutoAttach', {autoAttach: true, waitForDebuggerOnStart: true, flatten: true});
  return async (expression) => {
    if (worker === null) return page.evaluate(expression);
    const reply = await worker.send('Runtime.evaluate', {expression, returnByValue: true});
    return reply.result.value;
  };
}

// WebGL drawn in software, which the page refuses (the only WebGL of a
// headless Chromium), passed off as a GPU's: in the page and in its worker.
// The last context made is kept as self.webgl, for the tests that lose it.
function softwareWebGL() {
  for (const type of [self.HTMLCanvasElement, self.OffscreenCanvas]) {
    if (!type) continue;
    const getContext = type.prototype.getContext;
    type.prototype.getContext = function(kind, attributes) {
      const context = getContext.call(this, kind, {...attributes, failIfMajorPerformanceCaveat: false});
      if (kind === 'webgl') self.webgl = context;
      return context;
    };
  }
  const getParameter = WebGLRenderingContext.prototype.getParameter;
  const RendererNames = [0x1F01, 0x9246];  // RENDERER, UNMASKED_RENDERER_WEBGL
  WebGLRenderingContext.prototype.getParameter = function(name) {
    return RendererNames.includes(name) ? 'a GPU' : getParameter.call(this, name);
  };
}

module.exports = {serveFolder, launchChromium, drawnPage, inEveryThread, softwareWebGL};
