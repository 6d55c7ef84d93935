'use strict';
// How long the page takes until the menu is interactive (its first frame drawn), on a first visit (nothing stored) and
// on later ones (the sounds and the rooms' walkable data read back from IndexedDB, the files
// from the browser's cache or the offline copy), in headless Chromium with the CPU optionally
// slowed down by the DevTools protocol. Each run takes a fresh browser context: one first visit,
// then the later visits in the same context once the page has stored what it made.
// With --play, each first visit then starts a game from the menu (a click on Play) and reports how
// long until the game runs, and the longest frame on the way: with nothing stored yet, the sounds
// left for later and the level's rooms' walkable data are made then.
// Usage: node tools/web/start_time.js [--runs N] [--later N] [--slowdown N] [--size WxH] [--play] [--url URL]
// Needs build/web (./quarnel web). Prints each visit, then one JSON line of medians in ms with
// the machine's load average beside them.
const { spawn } = require('child_process');
const fs = require('fs');
const path = require('path');
const { Browser, FRAME_TIMER, sleep } = require('./cdp.js');

const root = path.resolve(__dirname, '..', '..');
const arg = (name, fallback) => { const i = process.argv.indexOf(name); return i > 0 ? process.argv[i + 1] : fallback; };
const RUNS = Number(arg('--runs', '5'));
const LATER = Number(arg('--later', '2'));
const SLOWDOWN = Number(arg('--slowdown', '1'));
const [W, H] = arg('--size', '1280x720').split('x').map(Number);

const PLAY = process.argv.includes('--play');

async function play(page) {
  if ((await page.read('UIManager.inputScreen')) === 'BrightnessMenu') {  // a fresh profile's first start
    await page.run('call UIManager.OpenUI GUI/MainMenu');
  }
  await page.run('set node:Entities.activeSelf false');
  const r = await page.read('node:GUI/MainMenu/Play.screenRect');
  const x = r[0] + r[2] / 2, y = r[1] + r[3] / 2;
  await page.mouse('mouseMoved', x, y);
  const from = await page.eval('performance.now()');
  await page.mouse('mousePressed', x, y, { button: 'left', buttons: 1, clickCount: 1 });
  await page.mouse('mouseReleased', x, y, { button: 'left', buttons: 0, clickCount: 1 });
  await page.waitFor('the game to start', async () => (await page.read('GameManager.gamePaused')) === false &&
    (await page.read('UIManager.transitionsRunning')) === 0, 600);
  const to = await page.eval('performance.now()');
  const frames = await page.eval('window.__quarnelFrames.splice(0)');
  const during = frames.filter(([t]) => t >= from && t <= to).map(([, d]) => d);
  return { playMs: Math.round(to - from), longestFrameMs: Math.round(Math.max(...during)), frames: during.length };
}

const load = () => fs.readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
const median = (v) => { const s = [...v].sort((a, b) => a - b); return s.length ? +s[Math.floor((s.length - 1) / 2)].toFixed(0) : null; };

async function visit(page, url) {
  await page.goto(url);
  await page.waitFor('the menu', () => page.eval('window.quarnelFirstFrameAt > 0'), 600);
  return page.eval(`({ ready: window.quarnelFirstFrameAt, prepared: window.quarnelReadyAt, marks: Object.fromEntries(performance.getEntriesByType('mark')
    .filter((m) => m.name.startsWith('quarnel-')).map((m) => [m.name.slice(8), Math.round(m.startTime)])) })`);
}

async function main() {
  let url = arg('--url', null), server = null;
  if (!url) {
    server = spawn('python3', [path.join(root, 'tools', 'web', 'serve.py'), '--port', '0'],
      { stdio: ['ignore', 'pipe', 'inherit'], env: { ...process.env, QUARNEL_SERVE_QUIET: '1' } });
    url = await new Promise((resolve) => server.stdout.on('data', (d) => {
      const m = /serving (http:\S+)/.exec(d.toString());
      if (m) resolve(m[1]);
    }));
  }
  const b = await Browser.launch({ width: W, height: H });
  const first = [], later = [], loads = [], plays = [], longest = [];
  try {
    for (let run = 0; run < RUNS; ++run) {
      const page = await b.newPage({ isolated: true });
      await page.send('Page.addScriptToEvaluateOnNewDocument', { source: FRAME_TIMER });
      await page.enable({ width: W, height: H, slowdown: SLOWDOWN });
      loads.push(load());
      const fv = await visit(page, url), f = fv.ready;
      first.push(f);
      if (PLAY) {
        const p = await play(page);
        plays.push(p.playMs);
        longest.push(p.longestFrameMs);
        console.log(`  first game: ${JSON.stringify(p)}`);
      }
      // Everything made on the first visit stored before the next one, as a player who
      // stayed a moment would have it.
      await page.waitFor('the sounds to be stored', () => page.eval('(window.quarnelSoundsStored || 0) > 0 && !window.quarnelSoundsStoring'), 600);
      // Each later visit in a tab of its own, the one before closed: nothing of an earlier page
      // is still running or being torn down.
      const lv = [];
      let last = page;
      for (let i = 0; i < LATER; ++i) {
        const tab = await b.newPage({ like: page });
        await last.send('Page.close').catch(() => {});
        await tab.enable({ width: W, height: H, slowdown: SLOWDOWN });
        lv.push(await visit(tab, url));
        last = tab;
      }
      const l = lv.map((v) => v.ready);
      later.push(...l);
      console.log(`run ${run + 1}: first ${f.toFixed(0)} ms, later ${l.map((x) => x.toFixed(0)).join(', ')} ms (load ${loads[loads.length - 1]})`);
      const moments = (v) => JSON.stringify({ ...v.marks, prepared: Math.round(v.prepared) });
      console.log(`  moments (ms) of the first visit ${moments(fv)}, of the last ${moments(lv[lv.length - 1])}`);
      if (page.errors.length || last.errors.length) console.log(`  page errors: ${[...page.errors, ...last.errors].join('; ')}`);
      await last.send('Page.close').catch(() => {});
    }
  } finally {
    await b.close();
    if (server) server.kill();
  }
  console.log(JSON.stringify({ cpuSlowdown: SLOWDOWN, size: `${W}x${H}`, runs: RUNS,
    firstVisitMsMedian: median(first), laterVisitMsMedian: median(later),
    ...(PLAY ? { firstGameMsMedian: median(plays), firstGameLongestFrameMsMedian: median(longest) } : {}),
    loadAverages: loads }));
}

main().catch((e) => { console.error(e.stack || e); process.exit(1); });
