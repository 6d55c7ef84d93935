'use strict';
// Frame times of the same play, in one run: the desktop build in a window under Xvfb and the
// browser version in headless Chromium, at the same resolution. Each starts a game from the main
// menu, holds the stick forward and times the frames of the next S seconds by the game's own
// clock (time.real over time.frame), so both figures come from the same code path. The maze's
// chance entities are held still in both, or a player caught by one would be timed on the death
// screen in one run and walking in the other.
// Usage: node tools/web/frame_times.js [--size WxH] [--seconds S]
// Needs build/release/quarnel (./quarnel play or test) and build/web (./quarnel web).
const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { Browser, sleep } = require('./cdp.js');

const root = path.resolve(__dirname, '..', '..');
const arg = (name, fallback) => { const i = process.argv.indexOf(name); return i > 0 ? process.argv[i + 1] : fallback; };
const [W, H] = arg('--size', '2340x1080').split('x').map(Number);
const SECONDS = Number(arg('--seconds', '10'));

function run(cmd, args) {
  return new Promise((resolve, reject) => {
    const p = spawn(cmd, args, { stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '', err = '';
    p.stdout.on('data', (d) => { out += d; });
    p.stderr.on('data', (d) => { err += d; });
    p.on('exit', (code) => (code === 0 ? resolve(out) : reject(new Error(`${cmd} exited ${code}\n${err}${out}`))));
  });
}

const figure = (frames, seconds) => ({ frames, seconds: +seconds.toFixed(2), meanMs: +(1000 * seconds / frames).toFixed(1) });

async function desktop() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quarnel-frames-'));
  const script = path.join(dir, 'play.script');
  fs.writeFileSync(script, [
    'set node:Entities.activeSelf false',
    'press GUI/MainMenu/Play',
    'until GameManager.gamePaused == false within 120',
    'until UIManager.transitionsRunning == 0 within 120',
    'stick 0 1',
    'frames 5',
    'get time.frame', 'get time.real',
    `seconds ${SECONDS}`,
    'get time.frame', 'get time.real',
    'stick 0 0',
  ].join('\n') + '\n');
  try {
    const out = await run('xvfb-run', ['-a', '-s', `-screen 0 ${W}x${H}x24`, path.join(root, 'build', 'release', 'quarnel'),
      '--seed', '3', '--lang', 'en', '--profile', path.join(dir, 'profile.json'), '--windowed', '--resolution', `${W}x${H}`,
      '--script', script]);
    const got = out.split('\n').filter((l) => l.startsWith('{"get"')).map((l) => JSON.parse(l).value);
    if (got.length !== 4) throw new Error(`the desktop run printed no clock:\n${out}`);
    return figure(got[2] - got[0], got[3] - got[1]);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

async function browser() {
  const server = spawn('python3', [path.join(root, 'tools', 'web', 'serve.py'), '--port', '0'],
    { stdio: ['ignore', 'pipe', 'inherit'], env: { ...process.env, QUARNEL_SERVE_QUIET: '1' } });
  const url = await new Promise((resolve) => server.stdout.on('data', (d) => {
    const m = /serving (http:\S+)/.exec(d.toString());
    if (m) resolve(m[1]);
  }));
  const b = await Browser.launch({ width: W, height: H });
  try {
    const page = await b.newPage();
    await page.enable({ width: W, height: H, touch: true });
    await page.goto(url);
    await page.waitFor('the page to finish preparing', () => page.eval('window.quarnelReady === true'), 300);
    const centre = async (p) => { const r = await page.read(`node:${p}.screenRect`); return { x: r[0] + r[2] / 2, y: r[1] + r[3] / 2 }; };
    await sleep(1000);
    if ((await page.read('UIManager.inputScreen')) === 'BrightnessMenu') {  // a fresh profile's first start
      await page.touch('touchStart', [await centre('GUI/BrightnessMenu/Panel/Continue')]);
      await sleep(500);
      await page.touch('touchEnd', []);
      await page.waitFor('the main menu', async () => (await page.read('UIManager.inputScreen')) === 'MainMenu', 120);
    }
    await page.run('set node:Entities.activeSelf false');
    await page.touch('touchStart', [await centre('GUI/MainMenu/Play')]);
    await sleep(500);
    await page.touch('touchEnd', []);
    await page.waitFor('the game to start', async () => (await page.read('GameManager.gamePaused')) === false, 120);
    await page.waitFor('the transition to end', async () => (await page.read('UIManager.transitionsRunning')) === 0, 120);
    const stick = await centre('GUI/PlayUI/Left Controller/Parent/Stick');
    await page.touch('touchStart', [{ ...stick, id: 1 }]);
    await page.touch('touchMove', [{ x: stick.x, y: stick.y - 60, id: 1 }]);
    await sleep(1000);
    const f0 = await page.read('time.frame'), t0 = await page.read('time.real');
    await sleep(SECONDS * 1000);
    const f1 = await page.read('time.frame'), t1 = await page.read('time.real');
    await page.touch('touchEnd', []);
    return figure(f1 - f0, t1 - t0);
  } finally {
    await b.close();
    server.kill();
  }
}

(async () => {
  console.log(`frame times at ${W}x${H}, ${SECONDS} s of play with the stick held forward`);
  console.log(`desktop under Xvfb:        ${JSON.stringify(await desktop())}`);
  console.log(`browser, headless Chromium: ${JSON.stringify(await browser())}`);
})().catch((e) => { console.error(e.stack || e); process.exit(1); });
