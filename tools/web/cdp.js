'use strict';
// A small driver for Debian's chromium over the DevTools protocol on a pipe (no WebSocket, no
// packages from elsewhere): launch headless, open a page, evaluate, dispatch input, screenshot.
const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');

const ANSWER_SECONDS = 300;

function findChromium() {
  for (const p of [process.env.CHROMIUM, '/usr/bin/chromium', '/usr/bin/chromium-browser']) {
    if (p && fs.existsSync(p)) return p;
  }
  throw new Error('no chromium: install the Debian package chromium');
}

class Browser {
  static async launch({ width, height, extraArgs = [] }) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'quarnel-chromium-'));
    const args = [
      '--headless=new', '--remote-debugging-pipe', `--user-data-dir=${profile}`,
      '--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--no-first-run', '--disable-quic', '--no-default-browser-check', '--mute-audio',
      '--autoplay-policy=user-gesture-required', '--disable-renderer-backgrounding',
      '--disable-background-timer-throttling', '--disable-backgrounding-occluded-windows',
      `--window-size=${width},${height}`, ...extraArgs,
    ];
    // Chromium's sandbox refuses to run as root; nowhere else is it turned off.
    if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
    args.push('about:blank');
    const proc = spawn(findChromium(), args, { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
    const b = new Browser(proc, profile);
    proc.stderr.on('data', (d) => { b.stderr += d.toString(); });
    return b;
  }

  constructor(proc, profile) {
    this.proc = proc;
    this.profile = profile;
    this.stderr = '';
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = [];
    this.buffer = Buffer.alloc(0);
    this.out = proc.stdio[3];
    proc.stdio[4].on('data', (chunk) => this.onData(chunk));
    this.exited = new Promise((resolve) => proc.on('exit', (code, signal) => {
      // Whatever was still waiting for an answer gets none now: fail it instead of hanging.
      for (const { reject, method } of this.pending.values()) {
        reject(new Error(`${method}: chromium exited (${signal || code})\n${this.stderr.slice(-2000)}`));
      }
      this.pending.clear();
      resolve(code);
    }));
  }

  onData(chunk) {
    this.buffer = Buffer.concat([this.buffer, chunk]);
    for (let end; (end = this.buffer.indexOf(0)) >= 0;) {
      const msg = JSON.parse(this.buffer.subarray(0, end).toString());
      this.buffer = this.buffer.subarray(end + 1);
      if (msg.id && this.pending.has(msg.id)) {
        const { resolve, reject, method } = this.pending.get(msg.id);
        this.pending.delete(msg.id);
        if (msg.error) reject(new Error(`${method}: ${msg.error.message}`));
        else resolve(msg.result);
      } else if (msg.method) {
        for (const l of this.listeners) l(msg);
      }
    }
  }

  // A call with no answer in ANSWER_SECONDS fails: a busy page in software WebGL answers within
  // seconds, so only a hung browser takes that long.
  send(method, params = {}, sessionId) {
    const id = this.nextId++;
    const msg = { id, method, params };
    if (sessionId) msg.sessionId = sessionId;
    this.out.write(JSON.stringify(msg) + '\0');
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        if (!this.pending.delete(id)) return;
        reject(new Error(`${method}: no answer from chromium in ${ANSWER_SECONDS} s`));
      }, ANSWER_SECONDS * 1000);
      const done = (f) => (v) => { clearTimeout(timer); f(v); };
      this.pending.set(id, { resolve: done(resolve), reject: done(reject), method });
    });
  }

  on(listener) { this.listeners.push(listener); }
  off(listener) { this.listeners = this.listeners.filter((l) => l !== listener); }

  // With `isolated`, the page gets a browser context of its own: no cache, storage or service
  // worker shared with the other pages (a first visit). With `like`, a new tab in that page's
  // context (a later visit, with what the first one stored).
  async newPage({ isolated = false, like = null } = {}) {
    const contextId = like ? like.contextId : isolated ? (await this.send('Target.createBrowserContext')).browserContextId : null;
    const extra = contextId ? { browserContextId: contextId } : {};
    const { targetId } = await this.send('Target.createTarget', { url: 'about:blank', ...extra });
    const { sessionId } = await this.send('Target.attachToTarget', { targetId, flatten: true });
    const page = new Page(this, sessionId);
    page.contextId = contextId;
    return page;
  }

  async close() {
    try { await Promise.race([this.send('Browser.close'), sleep(3000)]); } catch (e) { /* gone already */ }
    await Promise.race([this.exited, sleep(5000)]);
    if (this.proc.exitCode === null) this.proc.kill('SIGKILL');
    fs.rmSync(this.profile, { recursive: true, force: true });
  }
}

class Page {
  constructor(browser, sessionId) {
    this.browser = browser;
    this.sessionId = sessionId;
    this.errors = [];
    this.interventions = [];
    this.console = [];
    this.warnings = [];  // the browser's own (WebGL's, for one), which are no console call
    browser.on((msg) => {
      if (msg.sessionId !== sessionId) return;
      if (msg.method === 'Runtime.consoleAPICalled') {
        const text = msg.params.args.map((a) => (a.value !== undefined ? a.value : a.description)).join(' ');
        this.console.push({ type: msg.params.type, text });
        if (msg.params.type === 'error' || msg.params.type === 'assert') this.errors.push(`console.${msg.params.type}: ${text}`);
      } else if (msg.method === 'Runtime.exceptionThrown') {
        const d = msg.params.exceptionDetails;
        this.errors.push(`exception: ${(d.exception && d.exception.description) || d.text}`);
      } else if (msg.method === 'Log.entryAdded' && msg.params.entry.level === 'warning') {
        this.warnings.push(`${msg.params.entry.source}: ${msg.params.entry.text}`);
      } else if (msg.method === 'Log.entryAdded' && msg.params.entry.level === 'error') {
        const e = msg.params.entry;
        // Chromium's notice that a touch arrived while the page's main thread was still busy
        // drawing (software WebGL takes most of a second a frame here), so the touch could not
        // be held back from scrolling: input timing, not a fault of the page.
        if (e.source === 'intervention' && /^Ignored attempt to cancel a touch\w+ event with cancelable=false/.test(e.text)) {
          this.interventions.push(e.text);
          return;
        }
        this.errors.push(`log: ${e.text} ${e.url || ''}`);
      }
    });
  }

  send(method, params) { return this.browser.send(method, params, this.sessionId); }

  // A page of width x height CSS pixels at `scale` device pixels each (a phone's is 2 to 3),
  // its CPU `slowdown` times slower than the machine's.
  async enable({ width, height, touch, scale = 1, slowdown = 1 }) {
    this.scale = scale;
    await this.send('Runtime.enable');
    await this.send('Log.enable');
    await this.send('Page.enable');
    await this.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: scale, mobile: !!touch,
      screenOrientation: { type: width >= height ? 'landscapePrimary' : 'portraitPrimary', angle: width >= height ? 90 : 0 } });
    if (touch) await this.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
    if (slowdown > 1) await this.send('Emulation.setCPUThrottlingRate', { rate: slowdown });
  }

  // Navigates and waits for the load event, `seconds` at most.
  goto(url, seconds = 300) { return this.navigate('Page.navigate', { url }, seconds); }
  reload(seconds = 300) { return this.navigate('Page.reload', { ignoreCache: true }, seconds); }

  async navigate(method, params, seconds) {
    let timer, listener;
    const loaded = new Promise((resolve, reject) => {
      listener = (m) => { if (m.sessionId === this.sessionId && m.method === 'Page.loadEventFired') resolve(); };
      this.browser.on(listener);
      timer = setTimeout(() => reject(new Error(`${method}: the page did not load in ${seconds} s`)), seconds * 1000);
    });
    try {
      await this.send(method, params);
      await loaded;
    } finally {
      clearTimeout(timer);
      this.browser.off(listener);
    }
  }

  async eval(expression) {
    const r = await this.send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true });
    if (r.exceptionDetails) throw new Error(`evaluate ${expression}: ${r.exceptionDetails.exception ? r.exceptionDetails.exception.description : r.exceptionDetails.text}`);
    return r.result.value;
  }

  // A path of the game as its scripts read it (see docs/scripting.md).
  async read(gamePath) {
    const text = await this.eval(`Module.ccall('quarnel_read', 'string', ['string'], [${JSON.stringify(gamePath)}])`);
    const v = JSON.parse(text);
    if (v && typeof v === 'object' && !Array.isArray(v) && v.error) throw new Error(`${gamePath}: ${v.error}`);
    return v;
  }

  // One line of the scripts' acting commands (set, call, prefs, get, expect) run at once in the
  // game; its output, or an error naming the line.
  async run(line) {
    const r = JSON.parse(await this.eval(`Module.ccall('quarnel_run', 'string', ['string'], [${JSON.stringify(line)}])`));
    if (r.status !== 0) throw new Error(`${line}: ${r.output}`);
    return r.output;
  }

  async waitFor(what, check, seconds) {
    const deadline = Date.now() + seconds * 1000;
    let last;
    for (;;) {
      try {
        last = await check();
        if (last) return last;
      } catch (e) { last = e.message; }
      if (Date.now() > deadline) throw new Error(`timed out after ${seconds} s waiting for ${what} (last: ${JSON.stringify(last)})`);
      await sleep(100);
    }
  }

  // The browser's own touch events, in CSS pixels; each entry of `points` is {x, y, id}.
  touch(type, points) {
    return this.send('Input.dispatchTouchEvent', { type, touchPoints: points.map((p) => ({ x: p.x, y: p.y, id: p.id || 0, radiusX: 4, radiusY: 4, force: 1 })) });
  }
  key(type, key, code, keyCode) {
    return this.send('Input.dispatchKeyEvent', { type, key, code, windowsVirtualKeyCode: keyCode, nativeVirtualKeyCode: keyCode });
  }
  mouse(type, x, y, extra = {}) {
    return this.send('Input.dispatchMouseEvent', { type, x, y, button: 'none', ...extra });
  }

  async screenshot(file) {
    const { data } = await this.send('Page.captureScreenshot', { format: 'png' });
    const png = Buffer.from(data, 'base64');
    if (file) fs.writeFileSync(file, png);
    return png;
  }
}

// RGBA rows of an 8-bit RGB or RGBA PNG (what Chromium's screenshots are).
function decodePng(buf) {
  let pos = 8, width = 0, height = 0, colorType = 0;
  const idat = [];
  while (pos < buf.length) {
    const len = buf.readUInt32BE(pos);
    const type = buf.toString('ascii', pos + 4, pos + 8);
    const body = buf.subarray(pos + 8, pos + 8 + len);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0); height = body.readUInt32BE(4); colorType = body[9];
      if (body[8] !== 8 || (colorType !== 2 && colorType !== 6) || body[12] !== 0) throw new Error('unexpected PNG format');
    } else if (type === 'IDAT') idat.push(body);
    pos += 12 + len;
  }
  const bpp = colorType === 6 ? 4 : 3;
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * bpp;
  const out = Buffer.alloc(width * height * 4);
  let prev = Buffer.alloc(stride), cur = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const f = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; ++i) {
      const a = i >= bpp ? cur[i - bpp] : 0, b = prev[i], c = i >= bpp ? prev[i - bpp] : 0;
      let v = line[i];
      if (f === 1) v += a;
      else if (f === 2) v += b;
      else if (f === 3) v += (a + b) >> 1;
      else if (f === 4) { const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c); v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c; }
      cur[i] = v & 255;
    }
    for (let x = 0; x < width; ++x) {
      out[(y * width + x) * 4] = cur[x * bpp]; out[(y * width + x) * 4 + 1] = cur[x * bpp + 1];
      out[(y * width + x) * 4 + 2] = cur[x * bpp + 2]; out[(y * width + x) * 4 + 3] = bpp === 4 ? cur[x * bpp + 3] : 255;
    }
    [prev, cur] = [cur, prev];
  }
  return { width, height, rgba: out };
}

// Spread of the picture: the standard deviation of luminance and the number of distinct
// coarse colours. A flat (blank or single-colour) frame has ~0 and 1.
function pictureSpread(img) {
  let sum = 0, sum2 = 0, n = 0;
  const colours = new Set();
  for (let y = 0; y < img.height; y += 4) {
    for (let x = 0; x < img.width; x += 4) {
      const i = (y * img.width + x) * 4;
      const r = img.rgba[i], g = img.rgba[i + 1], b = img.rgba[i + 2];
      const l = 0.2126 * r + 0.7152 * g + 0.0722 * b;
      sum += l; sum2 += l * l; ++n;
      colours.add(((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4));
    }
  }
  const mean = sum / n;
  return { stddev: Math.sqrt(Math.max(0, sum2 / n - mean * mean)), colours: colours.size, mean };
}

function sleep(ms) { return new Promise((r) => setTimeout(r, ms)); }

// Installed before a page's own scripts (Page.addScriptToEvaluateOnNewDocument): each
// animation-frame callback's start and length, in a list the driver reads and empties.
const FRAME_TIMER = `(() => {
  const raf = window.requestAnimationFrame.bind(window);
  window.__quarnelFrames = [];
  window.requestAnimationFrame = (cb) => raf((t) => {
    const start = performance.now();
    try { cb(t); } finally { window.__quarnelFrames.push([start, performance.now() - start]); }
  });
})();`;

module.exports = { Browser, FRAME_TIMER, decodePng, pictureSpread, sleep };
