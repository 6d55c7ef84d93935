'use strict';
// The walkers drawn by WebGL 2 in headless Chromium: the Bacteria and the Skin Stealer side by
// side, 5 and 6 units before the player in the first room of "Level 0", held where they were
// brought in (the scripts' Entity.held), first at rest, then walking in place with their eyes
// on the player. Their own rules show their bodies only while they hunt and hide them when the
// player comes near, so they are held instead of met.
// Usage: node tools/web/creature_shots.js OUT_REST.png OUT_MOVE.png   (needs build/web: ./quarnel web)
const { spawn } = require('child_process');
const path = require('path');
const { Browser, sleep } = require('./cdp.js');

const root = path.resolve(__dirname, '..', '..');
const [restShot, moveShot] = process.argv.slice(2);
if (!restShot || !moveShot) {
  console.error('usage: node tools/web/creature_shots.js OUT_REST.png OUT_MOVE.png');
  process.exit(2);
}
const WAIT_SECONDS = 240;  // software WebGL on a loaded machine draws a frame or two a second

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

async function framesPass(page, n) {
  const start = await page.read('time.frame');
  await page.waitFor(`${n} frames`, async () => (await page.read('time.frame')) >= start + n, WAIT_SECONDS);
}

async function hold(page, speed) {
  for (const i of [0, 1]) {
    await page.run(`set node:Entities/#${i}.Entity.held ${speed}`);
    await page.run(`set node:Entities/#${i}.Entity.active true`);
    await page.run(`set node:Entities/#${i}.Entity.entitySeesPlayer ${speed > 0}`);
  }
  // A second of motion, however slowly the frames come.
  const start = await page.read('time.game');
  await page.waitFor('a second of play', async () => (await page.read('time.game')) >= start + 1, WAIT_SECONDS);
  await framesPass(page, 2);
}

async function main() {
  const { server, url } = await startServer();
  const browser = await Browser.launch({ width: 1280, height: 720 });
  try {
    const page = await browser.newPage();
    await page.enable({ width: 1280, height: 720, touch: false });
    await page.goto(url);
    await page.waitFor('the page to finish preparing', () => page.eval('window.quarnelReady === true'), WAIT_SECONDS);
    await framesPass(page, 3);
    await page.run('prefs set "Controls Card Shown" 1');
    await page.run('call GameManager.SelectLevel "Level 0"');
    await page.run('call GameManager.StartNewGame');
    await page.waitFor('the game to start', async () => (await page.read('GameManager.gamePaused')) === false &&
      (await page.read('UIManager.transitionsRunning')) === 0, WAIT_SECONDS);
    await page.run('call EntityManager.DeleteEntities true');
    await framesPass(page, 2);
    await page.run('set node:GUI/PlayUI.activeSelf false');
    await page.run('set node:Player.position [0, 0.95, 22]');
    await page.run('set node:Player.rotation [0, 0, 0]');
    await page.run('spawn entities/bacteria [-0.55, 0.02, 27] 180');
    await page.run('spawn entities/skin_stealer [0.6, 0.02, 28] 190');
    await hold(page, 0);
    await page.screenshot(restShot);
    await hold(page, 3);
    await page.screenshot(moveShot);
    const errors = page.errors.concat(page.warnings.filter((w) => /WebGL|GL_INVALID/.test(w)));
    if (errors.length) throw new Error(`the page reported:\n  ${errors.join('\n  ')}`);
  } finally {
    await browser.close();
    server.kill();
    await sleep(100);
  }
}

main().catch((e) => {
  console.error(String(e && e.stack || e));
  process.exit(1);
});
