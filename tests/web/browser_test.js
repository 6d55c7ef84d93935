'use strict';
// The browser version in a real headless Chromium, against the local server:
//   the page loads with no console error and the main menu renders (not a flat picture);
//   a touch on Play (the browser's own touch events) starts a game; the on-screen stick walks;
//   a setting changed by touch survives a reload (the profile persisted in IndexedDB);
//   on a desktop page, a click plays, the keyboard walks and the mouse looks.
// Usage: node tests/web/browser_test.js [--out DIR] [--size WxH] [--frames]
//   DIR gets the screenshots; the viewport is a landscape phone's 2340x1080 unless given;
//   --frames also prints frame times measured in the page.
// Needs build/web (./quarnel web). Prints "N passed, N failed" last.
const { spawn } = require('child_process');
const fs = require('fs');
const path = require('path');
const { Browser, decodePng, pictureSpread, sleep } = require('../../tools/web/cdp.js');

const root = path.resolve(__dirname, '..', '..');
const argOut = process.argv.indexOf('--out');
const outDir = argOut > 0 ? path.resolve(process.argv[argOut + 1]) : path.join(root, 'build', 'web-test');
const measureFrames = process.argv.includes('--frames');
const argSize = process.argv.indexOf('--size');
const [W, H] = argSize > 0 ? process.argv[argSize + 1].split('x').map(Number) : [2340, 1080];
// Software WebGL on a loaded two-core machine draws a frame or two a second: generous waits.
const LOAD_SECONDS = 240, STEP_SECONDS = 120;

let passed = 0, failed = 0;
async function check(name, body) {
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

function startServer() {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', [path.join(root, 'tools', 'web', 'serve.py'), '--port', '0'],
      { stdio: ['ignore', 'pipe', 'inherit'], env: { ...process.env, QUARNEL_SERVE_QUIET: '1' } });
    server.stdout.on('data', (d) => {
      const m = /serving (http:\S+)/.exec(d.toString());
      if (m) resolve({ server, url: m[1] });
    });
    server.on('exit', (code) => reject(new Error(`the server exited (${code})`)));
  });
}

const centre = (r) => ({ x: r[0] + r[2] / 2, y: r[1] + r[3] / 2 });

async function waitReady(page) {
  await page.waitFor('the page to finish preparing', () => page.eval('window.quarnelReady === true'), LOAD_SECONDS);
}
// A few drawn frames after `path` reads `want`.
async function framesPass(page, n) {
  const start = await page.read('time.frame');
  await page.waitFor(`${n} frames`, async () => (await page.read('time.frame')) >= start + n, STEP_SECONDS);
}

async function tap(page, nodePath) {
  const rect = await page.read(`node:${nodePath}.screenRect`);
  assert(Array.isArray(rect) && rect[2] > 0 && rect[3] > 0, `${nodePath} is not laid out (${JSON.stringify(rect)})`);
  const p = centre(rect);
  await page.touch('touchStart', [p]);
  await framesPass(page, 2);
  await page.touch('touchEnd', []);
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

async function main() {
  fs.mkdirSync(outDir, { recursive: true });
  assert(fs.existsSync(path.join(root, 'build', 'web', 'quarnel.wasm')), 'build/web has no quarnel.wasm: run ./quarnel web first');
  const { server, url } = await startServer();
  const browser = await Browser.launch({ width: W, height: H });
  try {
    // ---- a phone: landscape, touch only
    const phone = await browser.newPage();
    await phone.enable({ width: W, height: H, touch: true });
    const toggle = 'GUI/SettingsMenu/Panel/Body Settings/List/Scroll/Setting Button to run/Image';
    let before;

    await check('the page loads and shows the main menu with no console error', async () => {
      await phone.goto(url);
      await waitReady(phone);
      await framesPass(phone, 10);
      assert((await phone.read('node:GUI/MainMenu.alpha')) === 1, 'the main menu is not shown');
      assert((await phone.read('GameManager.gamePaused')) === true, 'the game is not paused at the menu');
      const img = decodePng(await phone.screenshot(path.join(outDir, 'menu-phone.png')));
      assert(img.width === W && img.height === H, `screenshot is ${img.width}x${img.height}`);
      const spread = pictureSpread(img);
      assert(spread.stddev > 4 && spread.colours > 8, `the menu looks flat: ${JSON.stringify(spread)}`);
      assert(phone.errors.length === 0, `console errors:\n${phone.errors.join('\n')}`);
    });

    await check('a touch changes a setting in the settings menu', async () => {
      await tap(phone, 'GUI/MainMenu/Settings');
      await phone.waitFor('the settings menu', async () => (await phone.read('UIManager.inputScreen')) === 'SettingsMenu', STEP_SECONDS);
      before = await phone.read(`node:${toggle}.isOn`);
      const stored = await phone.eval('window.quarnelStored || 0');
      await tap(phone, toggle);
      assert((await phone.read(`node:${toggle}.isOn`)) === !before, 'the toggle did not change');
      await phone.waitFor('the changed profile to reach IndexedDB', async () => (await phone.eval('window.quarnelStored || 0')) > stored, STEP_SECONDS);
      await tap(phone, 'GUI/SettingsMenu/Panel/Header/Image Exit');
      await phone.waitFor('the main menu again', async () => (await phone.read('UIManager.inputScreen')) === 'MainMenu', STEP_SECONDS);
    });

    await check('a touch on Play starts a game and the on-screen stick walks', async () => {
      await tap(phone, 'GUI/MainMenu/Play');
      await phone.waitFor('the game to start', async () => (await phone.read('GameManager.gamePaused')) === false &&
        (await phone.read('node:GUI/PlayUI.alpha')) === 1, STEP_SECONDS);
      await phone.waitFor('the transition to end', async () => (await phone.read('UIManager.transitionsRunning')) === 0, STEP_SECONDS);
      const stick = centre(await phone.read('node:GUI/PlayUI/Left Controller/Parent/Stick.screenRect'));
      const start = await phone.read('node:Player.position');
      await phone.touch('touchStart', [{ ...stick, id: 1 }]);
      for (let i = 1; i <= 5; ++i) await phone.touch('touchMove', [{ x: stick.x, y: stick.y - 30 * i, id: 1 }]);
      await phone.waitFor('the player to walk', async () => distance(await phone.read('node:Player.position'), start) > 1, STEP_SECONDS);
      await phone.screenshot(path.join(outDir, 'walk-phone.png'));
      await phone.touch('touchEnd', []);
      if (measureFrames) console.log(`# frame times, phone page in play: ${JSON.stringify(summary(await frameTimes(phone, 10)))}`);
      assert(phone.errors.length === 0, `console errors:\n${phone.errors.join('\n')}`);
    });

    await check('a reload keeps the changed setting', async () => {
      await phone.reload();
      await waitReady(phone);
      await framesPass(phone, 5);
      await tap(phone, 'GUI/MainMenu/Settings');
      await phone.waitFor('the settings menu', async () => (await phone.read('UIManager.inputScreen')) === 'SettingsMenu', STEP_SECONDS);
      assert((await phone.read(`node:${toggle}.isOn`)) === !before, 'the setting was lost on reload');
      assert(phone.errors.length === 0, `console errors:\n${phone.errors.join('\n')}`);
    });
    await phone.send('Page.close').catch(() => {});

    // ---- a desktop browser: mouse and keyboard
    const desk = await browser.newPage();
    await desk.enable({ width: W, height: H, touch: false });
    await check('on a desktop page a click plays, the keyboard walks and the mouse looks', async () => {
      await desk.goto(url);
      await waitReady(desk);
      await framesPass(desk, 5);
      const play = centre(await desk.read('node:GUI/MainMenu/Play.screenRect'));
      await desk.mouse('mouseMoved', play.x, play.y);
      await desk.mouse('mousePressed', play.x, play.y, { button: 'left', buttons: 1, clickCount: 1 });
      await desk.mouse('mouseReleased', play.x, play.y, { button: 'left', buttons: 0, clickCount: 1 });
      await desk.waitFor('the game to start', async () => (await desk.read('GameManager.gamePaused')) === false, STEP_SECONDS);
      await desk.waitFor('the transition to end', async () => (await desk.read('UIManager.transitionsRunning')) === 0, STEP_SECONDS);
      const start = await desk.read('node:Player.position');
      await desk.key('keyDown', 'w', 'KeyW', 87);
      await desk.waitFor('the player to walk', async () => distance(await desk.read('node:Player.position'), start) > 1, STEP_SECONDS);
      await desk.key('keyUp', 'w', 'KeyW', 87);
      const look = await desk.read('node:Player.rotation');
      for (let i = 1; i <= 10; ++i) await desk.mouse('mouseMoved', W / 2 + 40 * i, H / 2);
      await desk.waitFor('the view to turn', async () => Math.abs((await desk.read('node:Player.rotation'))[1] - look[1]) > 1, STEP_SECONDS);
      await desk.screenshot(path.join(outDir, 'walk-desktop.png'));
      if (measureFrames) console.log(`# frame times, desktop page in play: ${JSON.stringify(summary(await frameTimes(desk, 10)))}`);
      assert(desk.errors.length === 0, `console errors:\n${desk.errors.join('\n')}`);
    });
  } finally {
    await browser.close();
    server.kill();
  }
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

main().catch((e) => {
  console.log(`not ok - the browser test could not run\n  ${e && e.stack || e}`);
  console.log(`${passed} passed, ${failed + 1} failed`);
  process.exit(1);
});
