'use strict';
// The browser version in a real headless Chromium, against the local server:
//   a phone held sideways: the page loads with no console error and the main menu renders (not a
//   flat picture); a touch (the browser's own touch events) changes a setting and it reaches
//   IndexedDB; the page transfers under 10 MB; a touch on Play starts a game; the play controls
//   keep out of the safe area; the on-screen stick walks while a second finger looks; a hidden
//   tab pauses the game; a reload keeps the changed setting;
//   the same phone held upright: the turn hint shows and a tap lets the game be played upright,
//   and every screen fits it at 360x780, 390x844 (with a notch and a home bar) and 360x640;
//   a desktop page: a click plays, the keyboard walks and the mouse looks;
//   the sound cache: the menu comes before every clip, Play makes the rest, damaged entries are
//   made again and those of recipes gone dropped (`--only sounds` runs these alone).
// Usage: node tests/web/browser_test.js [--out DIR] [--size WxH] [--scale N] [--frames] [--slowdown N]
//   DIR gets the screenshots; the phone is WxH CSS pixels at N device pixels each, by default
//   780x360 at 3 (a 2340x1080 screen); --frames also prints frame times measured in the page;
//   --slowdown runs each page's CPU N times slower, as on a loaded machine or a slow phone.
// Needs build/web (./quarnel web). Prints "N passed, N failed" last.
const { spawn } = require('child_process');
const fs = require('fs');
const path = require('path');
const { Browser, decodePng, pictureSpread, sleep } = require('../../tools/web/cdp.js');

const root = path.resolve(__dirname, '..', '..');
const outDir = path.resolve(process.argv.includes('--out') ? process.argv[process.argv.indexOf('--out') + 1] : path.join(root, 'build', 'web-test'));
const measureFrames = process.argv.includes('--frames');
const arg = (name, fallback) => { const i = process.argv.indexOf(name); return i > 0 ? process.argv[i + 1] : fallback; };
const [W, H] = arg('--size', '780x360').split('x').map(Number);
const SCALE = Number(arg('--scale', '3'));
const SLOWDOWN = Number(arg('--slowdown', '1'));
// Software WebGL on a loaded two-core machine draws a frame or two a second: generous waits.
const LOAD_SECONDS = 240, STEP_SECONDS = 120;

// `--only store` runs the profile-store checks alone, to run them over and over; `--only upright`
// the phone held upright, `--only phone` the phone held sideways.
const ONLY = arg('--only', '');
let passed = 0, failed = 0, group = '';
async function check(name, body) {
  if (ONLY && group !== ONLY) return;
  try {
    await body();
    ++passed;
    console.log(`ok - ${name}`);
  } catch (e) {
    ++failed;
    console.log(`not ok - ${name}\n  ${String(e && e.stack || e).split('\n').join('\n  ')}`);
  }
}
function assert(cond, what) { if (!cond) throw new Error(what); }

function startServer(port = 0) {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', [path.join(root, 'tools', 'web', 'serve.py'), '--port', String(port)],
      { stdio: ['ignore', 'pipe', 'inherit'], env: { ...process.env, QUARNEL_SERVE_QUIET: '1' } });
    server.stdout.on('data', (d) => {
      const m = /serving (http:\S+)/.exec(d.toString());
      if (m) resolve({ server, url: m[1] });
    });
    server.on('exit', (code) => reject(new Error(`the server exited (${code})`)));
  });
}

// The game's rects are in drawing-buffer pixels; the browser's input takes CSS pixels.
const centre = (page, r) => ({ x: (r[0] + r[2] / 2) / page.scale, y: (r[1] + r[3] / 2) / page.scale });

// Ready at the main menu. The first start on a fresh profile asks for the brightness first; a
// player confirms it with Continue, by touch or by mouse.
async function waitReady(page, click = tap) {
  await page.waitFor('the page to finish preparing', () => page.eval('window.quarnelReady === true'), LOAD_SECONDS);
  await framesPass(page, 3);
  if ((await page.read('UIManager.inputScreen')) === 'BrightnessMenu') await click(page, 'GUI/BrightnessMenu/Panel/Continue');
  await page.waitFor('the main menu', async () => (await page.read('UIManager.inputScreen')) === 'MainMenu' &&
    (await page.read('node:GUI/MainMenu.alpha')) === 1, STEP_SECONDS);
}
// A few drawn frames after `path` reads `want`.
async function framesPass(page, n) {
  const start = await page.read('time.frame');
  await page.waitFor(`${n} frames`, async () => (await page.read('time.frame')) >= start + n, STEP_SECONDS);
}

async function tap(page, nodePath) {
  const rect = await page.read(`node:${nodePath}.screenRect`);
  assert(Array.isArray(rect) && rect[2] > 0 && rect[3] > 0, `${nodePath} is not laid out (${JSON.stringify(rect)})`);
  const p = centre(page, rect);
  await page.touch('touchStart', [p]);
  await framesPass(page, 2);
  await page.touch('touchEnd', []);
  await framesPass(page, 2);
}

async function click(page, nodePath) {
  const rect = await page.read(`node:${nodePath}.screenRect`);
  assert(Array.isArray(rect) && rect[2] > 0 && rect[3] > 0, `${nodePath} is not laid out (${JSON.stringify(rect)})`);
  const p = centre(page, rect);
  await page.mouse('mouseMoved', p.x, p.y);
  await page.mouse('mousePressed', p.x, p.y, { button: 'left', buttons: 1, clickCount: 1 });
  await framesPass(page, 2);
  await page.mouse('mouseReleased', p.x, p.y, { button: 'left', buttons: 0, clickCount: 1 });
  await framesPass(page, 2);
}

function distance(a, b) { return Math.hypot(a[0] - b[0], a[2] - b[2]); }

async function frameTimes(page, seconds) {
  // Intervals between animation frames, as the page itself sees them.
  return page.eval(`new Promise((resolve) => {
    const times = []; let last = 0; const end = performance.now() + ${seconds * 1000};
    function f(t) { if (last) times.push(t - last); last = t; if (t < end) requestAnimationFrame(f); else resolve(times); }
    requestAnimationFrame(f);
  })`);
}
function summary(times) {
  const s = [...times].sort((a, b) => a - b);
  const q = (f) => s[Math.min(s.length - 1, Math.floor(f * s.length))];
  return { frames: s.length, meanMs: +(s.reduce((a, b) => a + b, 0) / s.length).toFixed(2), p50Ms: +q(0.5).toFixed(2), p99Ms: +q(0.99).toFixed(2) };
}

// One finger holds the stick forward; with `look`, a second finger then drags across the
// middle of the screen at the same time: the view turns and the stick stays held.
async function walkWithStick(page, shot, { look = false, width = 0, height = 0 } = {}) {
  const stick = centre(page, await page.read(`node:${STICK}.screenRect`));
  const start = await page.read('node:Player.position');
  const hold = { x: stick.x, y: stick.y - 50, id: 1 };
  await page.touch('touchStart', [{ ...stick, id: 1 }]);
  for (let i = 1; i <= 5; ++i) await page.touch('touchMove', [{ x: stick.x, y: stick.y - 10 * i, id: 1 }]);
  await page.waitFor('the player to walk', async () => distance(await page.read('node:Player.position'), start) > 1, STEP_SECONDS);
  if (look) {
    const turn = (await page.read('node:Player.rotation'))[1];
    const from = { x: width * 0.55, y: height * 0.5, id: 2 };
    await page.touch('touchStart', [hold, from]);
    for (let i = 1; i <= 6; ++i) {
      await page.touch('touchMove', [hold, { ...from, x: from.x + (width * 0.03) * i }]);
      await framesPass(page, 1);
    }
    await page.waitFor('the view to turn under the second finger', async () =>
      Math.abs((await page.read('node:Player.rotation'))[1] - turn) > 1, STEP_SECONDS);
    const knob = await page.read(`node:${STICK}.anchoredPosition`);
    assert(Math.hypot(knob[0], knob[1]) > 1, `the stick let go while the second finger looked (knob at ${JSON.stringify(knob)})`);
    await page.touch('touchEnd', [hold]);
  }
  await page.screenshot(shot);
  await page.touch('touchEnd', []);
}

// The maze puts an entity in a room beside the first one in about one game of four, and it
// finds a player who stands about within ten seconds of play. On a loaded machine the steps
// here take that long in game time (each slow frame still advances up to a third of a second),
// so the death screen would come up in place of what a step waits for. The desktop scripts clear
// the chance entities for the same reason; here they stay where they are but never move.
async function withoutEntities(page) {
  await page.run('set node:Entities.activeSelf false');
}

async function startByTouch(page) {
  await withoutEntities(page);
  await tap(page, 'GUI/MainMenu/Play');
  await page.waitFor('the game to start', async () => (await page.read('GameManager.gamePaused')) === false &&
    (await page.read('node:GUI/PlayUI.alpha')) === 1, STEP_SECONDS);
  await page.waitFor('the transition to end', async () => (await page.read('UIManager.transitionsRunning')) === 0, STEP_SECONDS);
}

// Which screen shows and takes input, for a failure's message.
async function screenState(page) {
  const state = {};
  for (const p of ['UIManager.inputScreen', 'GameManager.gamePaused', 'UIManager.transitionsRunning',
    'node:GUI/PauseMenu.alpha', 'node:GUI/PlayUI.alpha', 'node:GUI/MainMenu.alpha', 'node:GUI/DeathScreen.alpha']) {
    state[p] = await page.read(p).catch((e) => e.message);
  }
  state.console = page.console.slice(-10).map((c) => `${c.type}: ${c.text}`);
  return state;
}

function noErrors(page) { assert(page.errors.length === 0, `console errors:\n${page.errors.join('\n')}`); }

// The page's own elements (the loader's Retry button) are tapped where the browser lays them out.
async function tapElement(page, id) {
  const r = await page.eval(`(() => { const r = document.getElementById(${JSON.stringify(id)}).getBoundingClientRect(); return [r.x, r.y, r.width, r.height]; })()`);
  assert(r[2] > 0 && r[3] > 0, `#${id} is not shown`);
  const p = { x: r[0] + r[2] / 2, y: r[1] + r[3] / 2 };
  await page.touch('touchStart', [p]);
  await page.touch('touchEnd', []);
}

async function openOptions(page) {
  await tap(page, 'GUI/MainMenu/Settings');
  await page.waitFor('the settings menu', async () => (await page.read('UIManager.inputScreen')) === 'SettingsMenu', STEP_SECONDS);
  await tap(page, 'GUI/SettingsMenu/Panel/Body Settings/Pages/Options');
  await page.waitFor('the options menu', async () => (await page.read('UIManager.inputScreen')) === 'OptionsMenu', STEP_SECONDS);
}
async function closeOptions(page) {
  await tap(page, 'GUI/OptionsMenu/Back');
  await page.waitFor('the settings menu', async () => (await page.read('UIManager.inputScreen')) === 'SettingsMenu', STEP_SECONDS);
  await tap(page, 'GUI/SettingsMenu/Panel/Header/Image Exit');
  await page.waitFor('the main menu again', async () => (await page.read('UIManager.inputScreen')) === 'MainMenu', STEP_SECONDS);
}
const inFullscreen = (page) => page.eval('document.fullscreenElement === document.documentElement');

// Turns the emulated phone: upright (portrait) or sideways, as the page's media queries and
// orientation events see it.
async function turnPhone(page, upright) {
  const [w, h] = upright ? [Math.min(W, H), Math.max(W, H)] : [Math.max(W, H), Math.min(W, H)];
  await page.send('Emulation.setDeviceMetricsOverride', { width: w, height: h, deviceScaleFactor: page.scale, mobile: true,
    screenOrientation: { type: upright ? 'portraitPrimary' : 'landscapePrimary', angle: upright ? 0 : 90 } });
}

// The phone held upright at w x h CSS px with `safe` (left, top, right, bottom) covered, once
// the game has laid out for it: in play, the pause button 60 canvas units in from the safe
// area's top right corner (the canvas scales from 1920x1080 halfway between width and height,
// with a floor in CSS px).
async function holdUpright(page, w, h, safe) {
  const [left, top, right, bottom] = safe;
  await page.send('Emulation.setSafeAreaInsetsOverride', { insets: { left, top, right, bottom } });
  await page.send('Emulation.setDeviceMetricsOverride', { width: w, height: h, deviceScaleFactor: page.scale, mobile: true,
    screenOrientation: { type: 'portraitPrimary', angle: 0 } });
  // A page's canvas never goes under 0.3667 CSS px a unit, which 16:9 phones reach.
  const s = page.scale, units = 60 * Math.max(Math.sqrt((w * s / 1920) * (h * s / 1080)), 0.3667 * s);
  const want = [(w - right) * s - units, top * s + units];
  let last;
  await page.waitFor(`the game laid out at ${w}x${h}`, async () => {
    last = await page.read('node:GUI/PlayUI/Pause.screenRect');
    return Array.isArray(last) && Math.abs(last[0] + last[2] - want[0]) < 1.5 && Math.abs(last[1] - want[1]) < 1.5;
  }, STEP_SECONDS).catch((e) => { throw new Error(`${e.message}: the pause button at ${JSON.stringify(last)}, not ${JSON.stringify(want)}`); });
  await framesPass(page, 2);
}

// Each menu as the game lays it out at this page's size: no control outside the screen (a
// control in a scrolled list counts where it is visible), every control a finger can hit (44
// CSS px in its smaller side, where it takes touches) and no letters under 12 CSS px.
const MENUS = [
  ['MainMenu', []],
  ['LevelMenu', ['call UIManager.OpenLevelMenu', 'call UIManager.OpenUI GUI/LevelMenu']],
  ['UpgradeMenu', ['call UIManager.OpenUpgradeMenu', 'call UIManager.OpenUI GUI/UpgradeMenu']],
  ['MissionMenu', ['call UIManager.OpenMissionMenu', 'call UIManager.OpenUI GUI/MissionMenu']],
  ['SettingsMenu', ['call UIManager.OpenSettingsMenu 1', 'call UIManager.OpenUI GUI/SettingsMenu']],
  ['OptionsMenu', ['call OptionsManager.OpenOptionsMenu']],
  ['BrightnessMenu', ['call OptionsManager.OpenBrightnessMenu']],
];
// The settings menu's statistics and credits pages are measured too.
const SETTINGS_PAGES = [
  ['SettingsMenu', ['call UIManager.OpenSettingsMenu 2', 'call UIManager.OpenUI GUI/SettingsMenu'], 'statistics'],
  ['SettingsMenu', ['call UIManager.OpenSettingsMenu 3'], 'credits'],
];
// What of the screen shown now a phone player could not reach or read, as above; `root` keeps
// to one screen's tree (the play controls stay laid out under a menu shown over play). `safe`
// (CSS px a notch or home bar covers: left, top, right, bottom) narrows the screen; with
// `overlaps`, two controls that share pixels are a fault too.
async function screenFaults(page, width, height, root = '', { safe = [0, 0, 0, 0], overlaps = false } = {}) {
  const faults = [];
  const controls = [];
  for (const e of await page.read('ui.elements')) {
    if (!e.path.startsWith(root)) continue;
    const clipped = (r) => {
      let [x, y, w, h] = r;
      if (e.clip) {
        const [cx, cy, cw, ch] = e.clip;
        const x2 = Math.min(x + w, cx + cw), y2 = Math.min(y + h, cy + ch);
        x = Math.max(x, cx); y = Math.max(y, cy); w = x2 - x; h = y2 - y;
      }
      return [x, y, w, h].map((v) => +(v / page.scale).toFixed(1));
    };
    const css = clipped(e.touch || e.rect);
    if (css[2] <= 0 || css[3] <= 0) continue;
    const where = `${e.path} ${JSON.stringify(css)}`;
    if (css[0] < safe[0] - 0.5 || css[1] < safe[1] - 0.5 || css[0] + css[2] > width - safe[2] + 0.5 || css[1] + css[3] > height - safe[3] + 0.5)
      faults.push(`outside the screen${safe.some((v) => v > 0) ? "'s safe area" : ''}: ${where}`);
    if (e.control && e.interactable !== false && Math.min(css[2], css[3]) < 44) faults.push(`smaller than a finger: ${where}`);
    if (e.fontPixels !== undefined && e.fontPixels / page.scale < 12) faults.push(`letters of ${(e.fontPixels / page.scale).toFixed(1)} px: ${where}`);
    if (e.control) controls.push({ path: e.path, r: clipped(e.rect) });
  }
  if (overlaps) {
    for (let i = 0; i < controls.length; ++i)
      for (let j = i + 1; j < controls.length; ++j) {
        const [a, b] = [controls[i], controls[j]];
        if (b.path.startsWith(`${a.path}/`) || a.path.startsWith(`${b.path}/`)) continue;
        const w = Math.min(a.r[0] + a.r[2], b.r[0] + b.r[2]) - Math.max(a.r[0], b.r[0]);
        const h = Math.min(a.r[1] + a.r[3], b.r[1] + b.r[3]) - Math.max(a.r[1], b.r[1]);
        if (w > 0.5 && h > 0.5) faults.push(`controls overlap: ${a.path} ${JSON.stringify(a.r)} and ${b.path} ${JSON.stringify(b.r)}`);
      }
  }
  return faults;
}
// Every menu in turn, as above; `extra` adds screens, `shots` names a screenshot of each.
async function menuFaults(page, width, height, { extra = [], shots = '', ...how } = {}) {
  const faults = [];
  for (const [name, calls, shot] of MENUS.concat(extra)) {
    for (const c of calls) await page.run(c);
    await page.waitFor(name, async () => (await page.read('UIManager.inputScreen')) === name &&
      (await page.read('UIManager.transitionsRunning')) === 0, STEP_SECONDS);
    await framesPass(page, 2);
    faults.push(...await screenFaults(page, width, height, '', how));
    if (shots) await page.screenshot(path.join(outDir, `${shots}-${shot || name}.png`));
  }
  await page.run('call UIManager.OpenUI GUI/MainMenu');
  await page.waitFor('the main menu', async () => (await page.read('UIManager.inputScreen')) === 'MainMenu' &&
    (await page.read('UIManager.transitionsRunning')) === 0, STEP_SECONDS);
  return faults;
}

const STICK = 'GUI/PlayUI/Left Controller/Parent/Stick';
const FULLSCREEN_TOGGLE = 'GUI/OptionsMenu/Panel/Body/Left/Fullscreen/Toggle';
const TOGGLE = 'GUI/SettingsMenu/Panel/Body Settings/List/Scroll/Setting Button to run/Image';

async function main() {
  fs.mkdirSync(outDir, { recursive: true });
  assert(fs.existsSync(path.join(root, 'build', 'web', 'quarnel.wasm')), 'build/web has no quarnel.wasm: run ./quarnel web first');
  let { server, url } = await startServer();
  const browser = await Browser.launch({ width: W * SCALE, height: H * SCALE });
  try {
    // ---- a first visit on a poor connection: the data file breaks off, its retry meets a 404
    const first = await browser.newPage({ isolated: true });
    await first.enable({ width: W, height: H, touch: true, scale: SCALE, slowdown: SLOWDOWN });
    await check('a dropped download and a 404 say what failed, and Retry starts the game once the server serves again', async () => {
      const faults = ['drop', '404'];
      const onPaused = (m) => {
        if (m.sessionId !== first.sessionId || m.method !== 'Fetch.requestPaused') return;
        const requestId = m.params.requestId;
        const fault = faults.shift();
        if (fault === 'drop') first.send('Fetch.failRequest', { requestId, errorReason: 'ConnectionReset' }).catch(() => {});
        else if (fault === '404') first.send('Fetch.fulfillRequest', { requestId, responseCode: 404, body: Buffer.from('gone').toString('base64') }).catch(() => {});
        else first.send('Fetch.continueRequest', { requestId }).catch(() => {});
      };
      first.browser.on(onPaused);
      await first.send('Fetch.enable', { patterns: [{ urlPattern: '*/quarnel.*.data' }] });
      await first.goto(url);
      const failed = await first.waitFor('the failure to show', () => first.eval('window.quarnelFailed || ""'), STEP_SECONDS);
      assert(/^quarnel\.data could not be downloaded: the server answered 404/.test(failed), `the message is "${failed}"`);
      assert(first.console.some((c) => /quarnel\.data could not be downloaded: the connection broke off/.test(c.text)),
        'the dropped download was not retried by itself');
      assert((await first.eval("getComputedStyle(document.getElementById('start-retry')).display")) === 'block', 'no Retry button');
      // The bar counts every file the page downloads, each by its size.
      const sizes = await first.eval("['js', 'wasm', 'data'].map((k) => quarnelLoader.files[k].size)");
      assert(sizes.every((n) => n > 0), `the loader does not know every file's size: ${JSON.stringify(sizes)}`);
      await first.screenshot(path.join(outDir, 'load-failed-phone.png'));
      await first.send('Fetch.disable');
      first.browser.off(onPaused);
      await tapElement(first, 'start-retry');
      await waitReady(first);
      // The browser's own lines about the two failed requests are what this step made happen.
      first.errors = first.errors.filter((e) => !/Failed to load resource/.test(e));
      noErrors(first);
    });
    await first.send('Page.close').catch(() => {});

    // ---- a phone held sideways, touch only (`--only phone` runs these alone)
    group = 'phone';
    const phone = await browser.newPage();
    await phone.enable({ width: W, height: H, touch: true, scale: SCALE, slowdown: SLOWDOWN });
    let before;

    await check('the page loads and shows the main menu with no console error', async () => {
      await phone.goto(url);
      await waitReady(phone);
      await framesPass(phone, 10);
      assert((await phone.read('node:GUI/MainMenu.alpha')) === 1, 'the main menu is not shown');
      assert((await phone.read('GameManager.gamePaused')) === true, 'the game is not paused at the menu');
      const img = decodePng(await phone.screenshot(path.join(outDir, 'menu-phone.png')));
      assert(img.width === W * SCALE && img.height === H * SCALE, `screenshot is ${img.width}x${img.height}`);
      const spread = pictureSpread(img);
      assert(spread.stddev > 4 && spread.colours > 8, `the menu looks flat: ${JSON.stringify(spread)}`);
      // What the page cost to fetch, compressed as the local server (and any real host) sends it.
      const bytes = await phone.eval(`performance.getEntriesByType('navigation').concat(performance.getEntriesByType('resource'))
        .reduce((sum, e) => sum + e.transferSize, 0)`);
      console.log(`# page transfer: ${(bytes / 1e6).toFixed(2)} MB`);
      assert(bytes > 0 && bytes < 10e6, `the page transferred ${bytes} bytes, over the 10 MB budget`);
      // WebGL says so when the game asks it for something it does not know.
      const glWarnings = phone.warnings.concat(phone.console.map((c) => c.text)).filter((t) => /INVALID_ENUM|INVALID_VALUE|INVALID_OPERATION/.test(t));
      assert(glWarnings.length === 0, `WebGL warned:\n${glWarnings.join('\n')}`);
      noErrors(phone);
    });

    await check('the page is installable: a manifest with icons and an offline copy, no installability error', async () => {
      await phone.waitFor('the offline copy to be ready', () => phone.eval("window.quarnelOffline === 'ready' && !!navigator.serviceWorker.controller"), STEP_SECONDS);
      const { installabilityErrors } = await phone.send('Page.getInstallabilityErrors');
      assert(installabilityErrors.length === 0, `installability errors: ${JSON.stringify(installabilityErrors)}`);
      const manifest = await phone.send('Page.getAppManifest');
      assert(manifest.errors.length === 0, `manifest errors: ${JSON.stringify(manifest.errors)}`);
      const m = JSON.parse(manifest.data);
      assert(m.orientation === 'landscape' && m.icons.some((i) => i.sizes === '512x512') && m.icons.some((i) => i.sizes === '192x192'),
        `the manifest lacks the landscape orientation or an icon size: ${manifest.data}`);
      noErrors(phone);
    });

    await check('full screen by touch: the first touch takes it, the toggle follows, and it goes off and on again', async () => {
      await phone.waitFor('full screen after the first touch', () => inFullscreen(phone), STEP_SECONDS);
      await openOptions(phone);
      assert((await phone.read(`node:${FULLSCREEN_TOGGLE}.isOn`)) === true, 'the toggle reads off in full screen');
      await tap(phone, FULLSCREEN_TOGGLE);
      await phone.waitFor('full screen to end', async () => !(await inFullscreen(phone)) && (await phone.read(`node:${FULLSCREEN_TOGGLE}.isOn`)) === false, STEP_SECONDS);
      await tap(phone, FULLSCREEN_TOGGLE);
      await phone.waitFor('full screen again', async () => (await inFullscreen(phone)) && (await phone.read(`node:${FULLSCREEN_TOGGLE}.isOn`)) === true, STEP_SECONDS);
      await phone.screenshot(path.join(outDir, 'options-phone.png'));
      await closeOptions(phone);
      noErrors(phone);
    });

    await check('a touch changes a setting in the settings menu and the profile reaches IndexedDB', async () => {
      await tap(phone, 'GUI/MainMenu/Settings');
      await phone.waitFor('the settings menu', async () => (await phone.read('UIManager.inputScreen')) === 'SettingsMenu', STEP_SECONDS);
      before = await phone.read(`node:${TOGGLE}.isOn`);
      const stored = await phone.eval('window.quarnelStored || 0');
      await tap(phone, TOGGLE);
      assert((await phone.read(`node:${TOGGLE}.isOn`)) === !before, 'the toggle did not change');
      await phone.waitFor('the changed profile to reach IndexedDB', async () => (await phone.eval('window.quarnelStored || 0')) > stored, STEP_SECONDS);
      await tap(phone, 'GUI/SettingsMenu/Panel/Header/Image Exit');
      await phone.waitFor('the main menu again', async () => (await phone.read('UIManager.inputScreen')) === 'MainMenu', STEP_SECONDS);
    });

    await check(`every menu fits a ${W}x${H} phone, with controls a finger hits and letters of 12 px`, async () => {
      const faults = await menuFaults(phone, W, H, { extra: SETTINGS_PAGES, overlaps: true });
      assert(faults.length === 0, faults.join('\n'));
      noErrors(phone);
    });

    // A 16:9 phone sideways: the canvas keeps its controls a finger's size, so the menus have
    // fewer units to fit in than at 780x360.
    if (W !== 640 || H !== 360) {
      await check('every menu fits a 640x360 phone too', async () => {
        await phone.send('Emulation.setDeviceMetricsOverride', { width: 640, height: 360, deviceScaleFactor: SCALE, mobile: true,
          screenOrientation: { type: 'landscapePrimary', angle: 90 } });
        await phone.waitFor('the canvas at 640x360', async () => (await phone.eval("document.getElementById('canvas').width")) === 640 * SCALE, STEP_SECONDS);
        await framesPass(phone, 3);
        const faults = await menuFaults(phone, 640, 360, { extra: SETTINGS_PAGES, overlaps: true, shots: 'phone-640x360' });
        await phone.send('Emulation.setDeviceMetricsOverride', { width: W, height: H, deviceScaleFactor: SCALE, mobile: true,
          screenOrientation: { type: 'landscapePrimary', angle: 90 } });
        await phone.waitFor(`the canvas at ${W}x${H}`, async () => (await phone.eval("document.getElementById('canvas').width")) === W * SCALE, STEP_SECONDS);
        await framesPass(phone, 3);
        assert(faults.length === 0, faults.join('\n'));
        noErrors(phone);
      });
    }

    await check('a touch on Play starts a game, the controls keep out of the safe area and the stick walks', async () => {
      await startByTouch(phone);
      // A notch on the left and a home bar below, as a phone held sideways has them: the page
      // hands them to the game when it resizes, and the stick moves in by as much.
      const [x0, y0] = await phone.read(`node:${STICK}.screenRect`);
      const inset = { left: 40, right: 40, top: 0, bottom: 20 };
      await phone.send('Emulation.setSafeAreaInsetsOverride', { insets: inset });
      await phone.eval("window.dispatchEvent(new Event('resize'))");
      await phone.waitFor('the stick to move out of the safe area', async () => {
        const [x, y] = await phone.read(`node:${STICK}.screenRect`);
        return Math.abs(x - x0 - inset.left * SCALE) < 1 && Math.abs(y0 - y - inset.bottom * SCALE) < 1;
      }, STEP_SECONDS);
      await walkWithStick(phone, path.join(outDir, 'walk-phone.png'), { look: true, width: W, height: H });
      if (measureFrames) console.log(`# frame times, phone page in play (${W * SCALE}x${H * SCALE}): ${JSON.stringify(summary(await frameTimes(phone, 10)))}`);
      noErrors(phone);
    });

    await check('a hidden tab pauses the game, which shows its pause menu when the tab comes back', async () => {
      const other = await browser.send('Target.createTarget', { url: 'about:blank' });
      await phone.waitFor('the tab to be hidden', () => phone.eval('document.hidden'), STEP_SECONDS);
      assert((await phone.read('GameManager.gamePaused')) === true, 'the game runs on in a hidden tab');
      await browser.send('Target.closeTarget', { targetId: other.targetId });
      await phone.send('Page.bringToFront');
      await phone.waitFor('the tab to be shown', async () => !(await phone.eval('document.hidden')), STEP_SECONDS);
      await phone.waitFor('the pause menu', async () => (await phone.read('node:GUI/PauseMenu.alpha')) === 1, STEP_SECONDS)
        .catch(async (e) => { throw new Error(`${e.message}; the screens then: ${JSON.stringify(await screenState(phone))}`); });
      assert((await phone.read('GameManager.gamePaused')) === true, 'the game resumed by itself');
      noErrors(phone);
    });

    await check('after the browser leaves full screen the pause menu has a button back to it', async () => {
      // Hiding the tab has already left full screen; otherwise the browser's own way out.
      if (await inFullscreen(phone)) await phone.eval('document.exitFullscreen()');
      await phone.waitFor('the full-screen button', async () => (await phone.read('node:GUI/PauseMenu/Fullscreen.activeSelf')) === true, STEP_SECONDS);
      await framesPass(phone, 2);
      await phone.screenshot(path.join(outDir, 'pause-phone.png'));
      // The notch and home bar set while playing still hold: the menu keeps out of them too.
      const safe = { left: 40, right: W - 40, top: 0, bottom: H - 20 };
      const outside = (await phone.read('ui.elements')).filter((e) => e.control).map((e) => ({ path: e.path, css: e.rect.map((v) => v / SCALE) }))
        .filter(({ css: [x, y, w, h] }) => x < safe.left - 0.5 || y < safe.top - 0.5 || x + w > safe.right + 0.5 || y + h > safe.bottom + 0.5);
      assert(outside.length === 0, `pause menu controls in the safe area's margins: ${JSON.stringify(outside)}`);
      const faults = await screenFaults(phone, W, H, 'GUI/PauseMenu');
      assert(faults.length === 0, `the pause menu at ${W}x${H}:\n${faults.join('\n')}`);
      await tap(phone, 'GUI/PauseMenu/Fullscreen');
      await phone.waitFor('full screen again', () => inFullscreen(phone), STEP_SECONDS);
      await phone.waitFor('the button to go', async () => (await phone.read('node:GUI/PauseMenu/Fullscreen.activeSelf')) === false, STEP_SECONDS);
      noErrors(phone);
    });

    await check('turning the phone upright during play pauses the game behind the hint; turning back shows the pause menu', async () => {
      await tap(phone, 'GUI/PauseMenu/Resume');
      await phone.waitFor('play', async () => (await phone.read('GameManager.gamePaused')) === false &&
        (await phone.read('UIManager.transitionsRunning')) === 0, STEP_SECONDS);
      await turnPhone(phone, true);
      await phone.waitFor('the turn hint', () => phone.eval("getComputedStyle(document.getElementById('turn')).display === 'flex'"), STEP_SECONDS);
      await phone.waitFor('the game to pause', async () => (await phone.read('GameManager.gamePaused')) === true, STEP_SECONDS);
      const t = await phone.read('time.game');
      await framesPass(phone, 5);
      assert((await phone.read('time.game')) === t, 'game time runs on behind the hint');
      await phone.screenshot(path.join(outDir, 'turned-upright-phone.png'));
      await turnPhone(phone, false);
      await phone.waitFor('the pause menu', async () => (await phone.read('node:GUI/PauseMenu.alpha')) === 1, STEP_SECONDS);
      assert((await phone.read('GameManager.gamePaused')) === true, 'the game resumed by itself');
      noErrors(phone);
    });

    await check('a reload keeps the changed setting', async () => {
      await phone.reload();
      await waitReady(phone);
      await framesPass(phone, 5);
      await tap(phone, 'GUI/MainMenu/Settings');
      await phone.waitFor('the settings menu', async () => (await phone.read('UIManager.inputScreen')) === 'SettingsMenu', STEP_SECONDS);
      assert((await phone.read(`node:${TOGGLE}.isOn`)) === !before, 'the setting was lost on reload');
      noErrors(phone);
    });
    await check('after a visit the game starts offline, from its own copy', async () => {
      const port = new URL(url).port;
      const gone = new Promise((r) => server.once('exit', r));
      server.kill();
      await gone;
      // A plain navigation: a reload that skips caches would skip the offline copy too.
      await phone.goto(url);
      await waitReady(phone);
      await phone.screenshot(path.join(outDir, 'offline-phone.png'));
      ({ server, url } = await startServer(Number(port)));
      noErrors(phone);
    });
    await phone.send('Page.close').catch(() => {});

    // ---- the same phone held upright (`--only upright` runs these alone)
    group = 'upright';
    const upright = await browser.newPage();
    await upright.enable({ width: H, height: W, touch: true, scale: SCALE, slowdown: SLOWDOWN });
    await check('held upright the page asks to turn, and after a tap the game plays upright', async () => {
      await upright.goto(url);
      // On a fresh profile (`--only upright`) the brightness menu comes first, under the hint
      // that a finger would only dismiss: its Continue's own call confirms it.
      await waitReady(upright, (page) => page.run('call OptionsManager.CloseBrightnessMenu'));
      await framesPass(upright, 5);
      const hint = () => upright.eval("getComputedStyle(document.getElementById('turn')).display");
      assert((await hint()) === 'flex', 'the turn hint is not shown');
      await upright.screenshot(path.join(outDir, 'menu-upright.png'));
      // The tap lands where Play lies under the hint: the hint takes it, the menu does not.
      const play = centre(upright, await upright.read('node:GUI/MainMenu/Play.screenRect'));
      await upright.touch('touchStart', [play]);
      await framesPass(upright, 2);
      await upright.touch('touchEnd', []);
      await upright.waitFor('the hint to go', async () => (await hint()) === 'none', STEP_SECONDS);
      await framesPass(upright, 3);
      assert((await upright.read('GameManager.gamePaused')) === true, 'the tap on the hint went through to Play');
      await startByTouch(upright);
      await walkWithStick(upright, path.join(outDir, 'walk-upright.png'));
      noErrors(upright);
    });

    await check('held upright every screen fits the phone: the menus, the play controls, pause and death, at three sizes', async () => {
      const faults = [];
      // The second size has a notch above and a home bar below, as phones of that size do.
      // 360x640 is a 16:9 phone, where the controls keep their size and take more of the screen.
      for (const [w, h, safe] of [[Math.min(W, H), Math.max(W, H), [0, 0, 0, 0]], [390, 844, [0, 47, 0, 34]], [360, 640, [0, 0, 0, 0]]]) {
        const how = { safe, overlaps: true };
        const shots = `upright-${w}x${h}`;
        await holdUpright(upright, w, h, safe);
        faults.push(...await screenFaults(upright, w, h, 'GUI/PlayUI', how));
        await upright.screenshot(path.join(outDir, `${shots}-play.png`));
        await tap(upright, 'GUI/PlayUI/Pause');
        await upright.waitFor('the pause menu', async () => (await upright.read('node:GUI/PauseMenu.alpha')) === 1 &&
          (await upright.read('UIManager.transitionsRunning')) === 0, STEP_SECONDS);
        faults.push(...await screenFaults(upright, w, h, 'GUI/PauseMenu', how));
        await upright.screenshot(path.join(outDir, `${shots}-pause.png`));
        await tap(upright, 'GUI/PauseMenu/Resume');
        await upright.waitFor('play', async () => (await upright.read('GameManager.gamePaused')) === false &&
          (await upright.read('UIManager.transitionsRunning')) === 0, STEP_SECONDS);
        await upright.run('call GameManager.PlayerDied');
        await upright.waitFor('the death screen', async () => (await upright.read('node:GUI/DeathScreen.alpha')) === 1 &&
          (await upright.read('UIManager.transitionsRunning')) === 0, STEP_SECONDS);
        faults.push(...await screenFaults(upright, w, h, 'GUI/DeathScreen', how));
        await upright.screenshot(path.join(outDir, `${shots}-death.png`));
        await tap(upright, 'GUI/DeathScreen/Main Menu');
        await upright.waitFor('the main menu', async () => (await upright.read('UIManager.inputScreen')) === 'MainMenu' &&
          (await upright.read('UIManager.transitionsRunning')) === 0, STEP_SECONDS);
        faults.push(...await menuFaults(upright, w, h, { ...how, extra: SETTINGS_PAGES, shots }));
        await startByTouch(upright);
      }
      assert(faults.length === 0, faults.join('\n'));
      noErrors(upright);
    });
    await upright.send('Page.close').catch(() => {});
    group = '';

    // ---- a desktop browser: mouse and keyboard
    const desk = await browser.newPage();
    const [DW, DH] = [W * SCALE, H * SCALE];
    await desk.enable({ width: DW, height: DH, touch: false, slowdown: SLOWDOWN });
    await check('on a desktop page a click plays, the keyboard walks and the mouse looks', async () => {
      await desk.goto(url);
      await waitReady(desk, click);
      await framesPass(desk, 5);
      await withoutEntities(desk);
      await click(desk, 'GUI/MainMenu/Play');
      assert(await desk.eval("document.pointerLockElement === document.getElementById('canvas')"), 'the click on Play did not capture the mouse');
      await desk.waitFor('the game to start', async () => (await desk.read('GameManager.gamePaused')) === false, STEP_SECONDS);
      await desk.waitFor('the transition to end', async () => (await desk.read('UIManager.transitionsRunning')) === 0, STEP_SECONDS);
      const start = await desk.read('node:Player.position');
      await desk.key('keyDown', 'w', 'KeyW', 87);
      await desk.waitFor('the player to walk', async () => distance(await desk.read('node:Player.position'), start) > 1, STEP_SECONDS);
      await desk.key('keyUp', 'w', 'KeyW', 87);
      const look = await desk.read('node:Player.rotation');
      for (let i = 1; i <= 10; ++i) await desk.mouse('mouseMoved', DW / 2 + 40 * i, DH / 2);
      await desk.waitFor('the view to turn', async () => Math.abs((await desk.read('node:Player.rotation'))[1] - look[1]) > 1, STEP_SECONDS);
      await desk.screenshot(path.join(outDir, 'walk-desktop.png'));
      if (measureFrames) console.log(`# frame times, desktop page in play (${DW}x${DH}): ${JSON.stringify(summary(await frameTimes(desk, 10)))}`);
      noErrors(desk);
    });

    await check('on the desktop page the first Escape, which the browser takes to release the mouse, pauses the game', async () => {
      // The browser keeps that Escape for itself: the page sees only the capture end.
      await desk.eval('document.exitPointerLock()');
      await desk.waitFor('the pause menu', async () => (await desk.read('GameManager.gamePaused')) === true &&
        (await desk.read('node:GUI/PauseMenu.alpha')) === 1, STEP_SECONDS);
      await desk.screenshot(path.join(outDir, 'escape-desktop.png'));
      noErrors(desk);
    });

    await check('on the desktop page a click on the full-screen toggle takes the whole page, at the screen\'s size, and gives it back', async () => {
      await desk.run('call OptionsManager.OpenOptionsMenu');
      await desk.waitFor('the options menu', async () => (await desk.read('UIManager.inputScreen')) === 'OptionsMenu' &&
        (await desk.read('UIManager.transitionsRunning')) === 0, STEP_SECONDS);
      await click(desk, FULLSCREEN_TOGGLE);
      await desk.waitFor('the page in full screen', () => inFullscreen(desk), STEP_SECONDS);
      const fits = () => desk.eval(`(() => { const r = document.getElementById('canvas').getBoundingClientRect();
        return Math.abs(r.width - innerWidth) < 1 && Math.abs(r.height - innerHeight) < 1; })()`);
      await desk.waitFor('the canvas at the screen\'s size', fits, STEP_SECONDS);
      assert((await desk.read(`node:${FULLSCREEN_TOGGLE}.isOn`)) === true, 'the toggle reads off in full screen');
      await click(desk, FULLSCREEN_TOGGLE);
      await desk.waitFor('full screen to end', async () => !(await inFullscreen(desk)) && (await desk.read(`node:${FULLSCREEN_TOGGLE}.isOn`)) === false, STEP_SECONDS);
      noErrors(desk);
    });
    await desk.send('Page.close').catch(() => {});

    await profileStoreChecks(browser, url);
    await soundCacheChecks(browser, url);
  } finally {
    await browser.close();
    server.kill();
  }
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

// ---- the sound cache: the menu comes before every clip is made, Play makes the rest behind the
// loading bar, and the page's database then holds one entry per recipe of the content; a
// damaged entry is refused and made again, one of a recipe the content no longer has dropped.
async function soundCacheChecks(browser, url) {
  group = 'sounds';
  const recipes = fs.readdirSync(path.join(root, 'content', 'sounds', 'recipes'), { recursive: true })
    .filter((f) => f.endsWith('.json')).length;
  const page = await browser.newPage({ isolated: true });
  await page.enable({ width: W * SCALE, height: H * SCALE, touch: false, slowdown: SLOWDOWN });
  // Runs `body(clips, answer)` on the page's sound store in one transaction; resolves to the answer.
  const store = (body) => page.eval(`new Promise((resolve, reject) => {
    const req = indexedDB.open('quarnel-sounds', 1);
    req.onerror = () => reject(req.error);
    req.onsuccess = () => {
      const db = req.result, tx = db.transaction('clips', 'readwrite');
      let out;
      (${body})(tx.objectStore('clips'), (v) => { out = v; });
      tx.oncomplete = () => { db.close(); resolve(out); };
      tx.onerror = tx.onabort = () => { db.close(); reject(tx.error); };
    };
  })`);
  // Each stored clip's name with its length and a sum of its bytes.
  const stored = () => store(`(clips, answer) => {
    const all = {};
    clips.openCursor().onsuccess = (e) => {
      const c = e.target.result;
      if (!c) return answer(all);
      if (/^[0-9a-f]{16}\.qsnd$/.test(String(c.key))) {  // the sounds, not the rooms' or textures' data
        const b = new Uint8Array(c.value);
        let sum = 0;
        for (let i = 0; i < b.length; ++i) sum = (sum * 31 + b[i]) >>> 0;
        all[c.key] = b.length + ':' + sum;
      }
      c.continue();
    };
  }`);

  await check('the menu comes before every clip is made; Play makes the rest and every recipe\'s clips are stored, and no room is left to prepare in play', async () => {
    await page.goto(url);
    await waitReady(page, click);
    await page.waitFor('the first store of the clips', () => page.eval('window.quarnelSoundsStored >= 1 && !window.quarnelSoundsStoring'), STEP_SECONDS);
    const before = Object.keys(await stored()).length;
    assert(before > 0 && before < recipes, `${before} of ${recipes} recipes stored before a game: the menu waited for all of them`);
    await withoutEntities(page);
    await click(page, 'GUI/MainMenu/Play');
    await page.waitFor('the game to start', async () => (await page.read('GameManager.gamePaused')) === false &&
      (await page.read('UIManager.transitionsRunning')) === 0, STEP_SECONDS);
    assert((await page.read('node:GUI/Loading.active')) === false, 'the loading bar stayed up in the game');
    // A first game on this fresh profile: rooms it did not place are prepared behind the black,
    // not in frames of play.
    const rooms = await page.read('WorldGenerator.roomsToPrepare');
    assert(rooms === 0, `${rooms} room variants left to prepare during play`);
    await page.waitFor(`the clips of all ${recipes} recipes stored`, async () => Object.keys(await stored()).length === recipes, STEP_SECONDS);
    noErrors(page);
  });

  await check('a damaged stored clip is refused and made again, and a clip of a recipe gone is dropped', async () => {
    const good = await stored();
    const victim = Object.keys(good).sort((a, b) => parseInt(good[a]) - parseInt(good[b]))[0];  // a short one
    const old = 'ffffffffffffffff.qsnd';
    await store(`(clips) => {
      clips.get(${JSON.stringify(victim)}).onsuccess = (e) => {
        const b = new Uint8Array(e.target.result.slice(0));
        b[b.length >> 1] ^= 0x40;
        clips.put(b.buffer, ${JSON.stringify(victim)});
      };
      clips.put(new Uint8Array(64).buffer, ${JSON.stringify(old)});
    }`);
    await page.reload();
    await waitReady(page, click);
    await page.waitFor('the repaired store', async () => {
      const now = await stored();
      return !(old in now) && now[victim] === good[victim] && Object.keys(now).length === recipes;
    }, STEP_SECONDS);
    assert(page.console.some((c) => c.type === 'warning' && c.text.includes(victim) && /damaged/.test(c.text)),
      'the game did not say it refused the damaged clip');
    noErrors(page);
  });
  await page.send('Page.close').catch(() => {});
}

// ---- the profile store and the one-tab lock: a store that fails (IndexedDB refusing its writes
// as a full store does) is retried with the game's notice and never counted as stored; a first
// read that fails stores nothing over the stored profile; a second tab waits with a message.
async function profileStoreChecks(browser, url) {
  group = 'store';
  const marker = async (page) => JSON.parse(await page.run('prefs get "Store Check"')).value;
  const notice = (page) => page.read('node:GUI/SaveNotice/Panel.active');
  const page = await browser.newPage();
  await page.enable({ width: W * SCALE, height: H * SCALE, touch: false, slowdown: SLOWDOWN });

  await check('a store that fails is tried again with a notice in the game, and only a real store counts', async () => {
    await page.goto(url);
    await waitReady(page, click);
    await page.run('prefs set "Store Check" 7');
    // Every store begun so far has answered before the store is made to fail: one still under
    // way could succeed afterwards with writes it made before.
    const settled = async () => (await page.eval('window.quarnelStoreIdle === true')) && (await page.eval('window.quarnelStored || 0')) > 0;
    await page.waitFor('the marker to be stored', settled, STEP_SECONDS);
    const stored = await page.eval('window.quarnelStored || 0');
    // The store refuses every write as a full one does (a quota of one byte set through the
    // DevTools protocol did not make this Chromium's IndexedDB refuse them).
    await page.eval(`window.testPut = IDBObjectStore.prototype.put;
      IDBObjectStore.prototype.put = function () { throw new DOMException('the test fills the store', 'QuotaExceededError'); }; true`);
    await page.run('prefs set "Store Check" 8');
    await page.waitFor('a failed store', async () => (await page.eval('window.quarnelStoreFailures || 0')) > 0, STEP_SECONDS);
    await page.waitFor('the save notice', () => notice(page), STEP_SECONDS);
    await page.screenshot(path.join(outDir, 'store-failed.png'));
    assert((await page.eval('window.quarnelStored || 0')) === stored, 'a failed store was counted as stored');
    // The page tries again by itself, with no save from the game, when it said it would: each
    // wait for a retry is that time (a minute at most) plus the usual allowance for a loaded machine.
    const retryIn = async () => Math.max(0, (await page.eval('(window.quarnelStoreRetryAt || 0) - Date.now()')) / 1000);
    // Next the browser takes the writes and then aborts the transaction, as a full store refusing
    // the commit does: that store fails too, and the page does not wait for it for ever.
    const thrown = await page.eval('window.quarnelStoreFailures');
    await page.eval(`IDBObjectStore.prototype.put = function () {
        const request = window.testPut.apply(this, arguments), t = this.transaction;
        if (!t.testAbort) { t.testAbort = true; queueMicrotask(() => t.abort()); }
        return request;
      }; true`);
    await page.waitFor('an aborted store to fail', async () => (await page.eval('window.quarnelStoreFailures')) > thrown &&
      (await page.eval('window.quarnelStoreError')) === 'AbortError', (await retryIn()) + STEP_SECONDS);
    assert((await page.eval('window.quarnelStored || 0')) === stored, 'an aborted store was counted as stored');
    await page.eval('IDBObjectStore.prototype.put = window.testPut; true');  // room again
    await page.waitFor('the store to be tried again and succeed', async () => (await page.eval('window.quarnelStored || 0')) > stored, (await retryIn()) + STEP_SECONDS);
    assert(await page.eval('window.quarnelLastStoreByRetry === true'), 'the store succeeded only through a new save');
    await page.reload();
    await waitReady(page, click);
    assert((await marker(page)) === 8, 'the retried store did not keep the change');
  });

  await check('a second tab waits with a message while the first plays, and starts once it is closed', async () => {
    const second = await browser.newPage();
    await second.enable({ width: W * SCALE, height: H * SCALE, touch: false, slowdown: SLOWDOWN });
    await second.goto(url);
    await second.waitFor('the other-tab message', () => second.eval('window.quarnelOtherTab === true'), STEP_SECONDS);
    const text = await second.eval("document.getElementById('start-text').textContent");
    assert(/another tab/.test(text), `the second tab says: ${text}`);
    await sleep(2000);
    assert(!(await second.eval('!!window.quarnelReady')), 'the second tab started a game on the same profile');
    await second.screenshot(path.join(outDir, 'second-tab.png'));
    await page.send('Page.close').catch(() => {});
    await waitReady(second, click);
    assert((await marker(second)) === 8, 'the second tab did not read what the first stored');
    await second.send('Page.close').catch(() => {});
  });

  await check('a first read that fails stores nothing over the stored profile, and the game says so', async () => {
    const failing = await browser.newPage();
    await failing.enable({ width: W * SCALE, height: H * SCALE, touch: false, slowdown: SLOWDOWN });
    const { identifier } = await failing.send('Page.addScriptToEvaluateOnNewDocument', {
      source: "IDBFactory.prototype.open = function () { throw new DOMException('refused by the test', 'UnknownError'); };" });
    await failing.goto(url);
    await failing.waitFor('the page to finish preparing', () => failing.eval('window.quarnelReady === true'), LOAD_SECONDS);
    assert(await failing.eval('window.quarnelStoreReadFailed === true'), 'the read did not fail as the test meant');
    await failing.waitFor('the save notice', () => notice(failing), STEP_SECONDS);
    await failing.screenshot(path.join(outDir, 'store-unread.png'));
    await waitReady(failing, click);
    await failing.run('prefs set "Store Check" 1');
    await sleep(3000);
    assert((await failing.eval('window.quarnelStored || 0')) === 0, 'the page stored over a profile it could not read');
    await failing.send('Page.removeScriptToEvaluateOnNewDocument', { identifier });
    await failing.reload();
    await waitReady(failing, click);
    assert((await marker(failing)) === 8, 'the stored profile was written over');
    await failing.send('Page.close').catch(() => {});
  });
}

main().catch((e) => {
  console.log(`not ok - the browser test could not run\n  ${e && e.stack || e}`);
  console.log(`${passed} passed, ${failed + 1} failed`);
  process.exit(1);
});
