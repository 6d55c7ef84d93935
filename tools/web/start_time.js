'use strict';
// How long the page takes until the menu is interactive, on a first visit (nothing stored) and
// on later ones (the sounds and the rooms' walkable data read back from IndexedDB, the files
// from the browser's cache or the offline copy), in headless Chromium with the CPU optionally
// slowed down by the DevTools protocol. Each run takes a fresh browser context: one first visit,
// then the later visits in the same context once the page has stored what it made.
// Usage: node tools/web/start_time.js [--runs N] [--later N] [--slowdown N] [--size WxH] [--url URL]
// Needs build/web (./quarnel web). Prints each visit, then one JSON line of medians in ms with
// the machine's load average beside them.
const { spawn } = require('child_process');
const fs = require('fs');
const path = require('path');
const { Browser, sleep } = require('./cdp.js');

const root = path.resolve(__dirname, '..', '..');
const arg = (name, fallback) => { const i = process.argv.indexOf(name); return i > 0 ? process.argv[i + 1] : fallback; };
const RUNS = Number(arg('--runs', '5'));
const LATER = Number(arg('--later', '2'));
const SLOWDOWN = Number(arg('--slowdown', '1'));
const [W, H] = arg('--size', '1280x720').split('x').map(Number);

const load = () => fs.readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
const median = (v) => { const s = [...v].sort((a, b) => a - b); return s.length ? +s[Math.floor((s.length - 1) / 2)].toFixed(0) : null; };

async function visit(page, url) {
  await page.goto(url);
  await page.waitFor('the menu', () => page.eval('window.quarnelReady === true'), 600);
  return page.eval(`({ ready: window.quarnelReadyAt, marks: Object.fromEntries(performance.getEntriesByType('mark')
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
  const first = [], later = [], loads = [];
  try {
    for (let run = 0; run < RUNS; ++run) {
      const page = await b.newPage({ isolated: true });
      await page.enable({ width: W, height: H, slowdown: SLOWDOWN });
      loads.push(load());
      const fv = await visit(page, url), f = fv.ready;
      first.push(f);
      // Everything made on the first visit stored before the next one, as a player who
      // stayed a moment would have it.
      await page.waitFor('the sounds to be stored', () => page.eval('(window.quarnelSoundsStored || 0) > 0 && !window.quarnelSoundsStoring'), 600);
      const lv = [];
      for (let i = 0; i < LATER; ++i) lv.push(await visit(page, url));
      const l = lv.map((v) => v.ready);
      later.push(...l);
      console.log(`run ${run + 1}: first ${f.toFixed(0)} ms, later ${l.map((x) => x.toFixed(0)).join(', ')} ms (load ${loads[loads.length - 1]})`);
      console.log(`  moments of the first visit ${JSON.stringify(fv.marks)}, of the last ${JSON.stringify(lv[lv.length - 1].marks)}`);
      if (page.errors.length) console.log(`  page errors: ${page.errors.join('; ')}`);
      await page.send('Page.close').catch(() => {});
    }
  } finally {
    await b.close();
    if (server) server.kill();
  }
  console.log(JSON.stringify({ cpuSlowdown: SLOWDOWN, size: `${W}x${H}`, runs: RUNS,
    firstVisitMsMedian: median(first), laterVisitMsMedian: median(later), loadAverages: loads }));
}

main().catch((e) => { console.error(e.stack || e); process.exit(1); });
