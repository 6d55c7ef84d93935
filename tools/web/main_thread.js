'use strict';
// The page's main-thread time per frame during play, as a phone would spend it: headless
// Chromium at a phone's size (2340x1080 by default) with the CPU slowed down by the DevTools
// protocol (4 times by default). It starts a game from the main menu, holds the stick forward,
// moves the player into the next room halfway through (a change of room, with everything it
// builds), and reports two figures per frame:
//  - frame: the game's own animation-frame callback (input, steps, updates, drawing calls),
//    timed around each requestAnimationFrame callback the page runs;
//  - busy: everything the main thread ran between two frames (timers, events, audio callbacks
//    and the frame itself), from the browser's own trace of its tasks.
// Beside them: the frames per second and how busy the GPU process's main thread was, where a
// software rasterizer draws what the page sent (the throttle does not slow it), and what the
// frames drew.
// With --profile, a CPU profile of the page's main thread over the same play says where that
// time goes: the game's WebAssembly by function (names need a build that keeps them:
// QUARNEL_WEB_PROFILING=1 ./quarnel web, served with --root build/web-profiling), the JS glue
// by function, and the browser's own work (each WebGL or Web Audio call by name, a synchronous
// one's wait on the GPU process included; the collector; idle); navigation's part, and the same
// for the slow frames and the frames after the change of room alone. --chromium ARGS adds
// Chromium flags (space-separated), to compare rasterizers; --trace FILE keeps the browser's
// trace of the timed play (for chrome://tracing), the frames' times and the profile;
// --screenshot PNG keeps the page as the timed play ended.
// Usage: node tools/web/main_thread.js [--size WxH] [--slowdown N] [--seconds S] [--url URL]
//        [--root DIR] [--profile [--top N]] [--chromium ARGS] [--trace FILE] [--screenshot PNG]
//        [--visits N]
// --visits N (2 by default) plays again after loading the page anew in the same browser: the
// first visit is a first game, preparing what the page keeps for later; a later visit is what
// a returning player's phone does.
// Needs build/web (./quarnel web). Prints one JSON line of percentiles in milliseconds a visit.
const { spawn } = require('child_process');
const fs = require('fs');
const path = require('path');
const { Browser, FRAME_TIMER, sleep } = require('./cdp.js');

const root = path.resolve(__dirname, '..', '..');
const arg = (name, fallback) => { const i = process.argv.indexOf(name); return i > 0 ? process.argv[i + 1] : fallback; };
const [W, H] = arg('--size', '2340x1080').split('x').map(Number);
const SLOWDOWN = Number(arg('--slowdown', '4'));
const SECONDS = Number(arg('--seconds', '10'));
const PROFILE = process.argv.includes('--profile');
const TOP = Number(arg('--top', '25'));
const CHROMIUM = arg('--chromium', '').split(' ').filter(Boolean);
const VISITS = Number(arg('--visits', '2'));
// A file named on the command line, one per visit when there are several.
const perVisit = (file, visit) => (VISITS > 1 ? file.replace(/(\.\w+)?$/, (ext) => `-${visit}${ext}`) : file);

// Self time of a CPU profile by where the code lives: the game's WebAssembly, the page's
// scripts (the glue emscripten generates, by function) and the rest (the browser's own work:
// native WebGL and Web Audio calls by name, the collector, idle), with the costliest functions
// of each. `within(t)`, when given, keeps only the samples taken at trace time t (microseconds).
// The WebAssembly functions that are navigation: Detour's and Recast's, and the game's own
// placing, linking and building of walkable data (a build that keeps names is needed).
const NAVIGATION = /(^|[^A-Za-z])(dt|rc)[A-Z]|engine::(Nav|TileBuildQueue)|RoomNavigation/;

function profileSummary(profile, seconds, within = null) {
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const self = new Map();
  let at = profile.startTime;
  for (let i = 0; i < profile.samples.length; ++i) {
    at += profile.timeDeltas[i] || 0;
    if (within && !within(at)) continue;
    const next = i + 1 < profile.timeDeltas.length ? profile.timeDeltas[i + 1] : 0;
    self.set(profile.samples[i], (self.get(profile.samples[i]) || 0) + next / 1000);
  }
  const groups = { wasm: new Map(), js: new Map(), other: new Map() };
  let total = 0, navigation = 0;
  for (const [id, ms] of self) {
    const f = byId.get(id).callFrame;
    total += ms;
    if (NAVIGATION.test(f.functionName)) navigation += ms;
    const group = f.url.startsWith('wasm://') ? 'wasm' : f.url ? 'js' : 'other';
    const name = f.functionName || '(anonymous)';
    groups[group].set(name, (groups[group].get(name) || 0) + ms);
  }
  const r = (x) => +x.toFixed(1);
  const out = { sampledMs: r(total), ...(seconds ? { seconds } : {}),
    navigation: { ms: r(navigation), share: +(navigation / Math.max(total, 1e-9)).toFixed(3) } };
  for (const [g, m] of Object.entries(groups)) {
    const sum = [...m.values()].reduce((a, b) => a + b, 0);
    out[g] = { ms: r(sum), share: +(sum / Math.max(total, 1e-9)).toFixed(3),
      top: [...m].sort((a, b) => b[1] - a[1]).slice(0, TOP).map(([n, ms]) => [n, r(ms)]) };
  }
  return out;
}


function percentiles(values) {
  const v = [...values].sort((a, b) => a - b);
  if (!v.length) return { count: 0 };
  const at = (q) => v[Math.min(v.length - 1, Math.floor(q * v.length))];
  const r = (x) => +x.toFixed(2);
  return { count: v.length, p50: r(at(0.5)), p90: r(at(0.9)), p99: r(at(0.99)), max: r(v[v.length - 1]),
    over8: v.filter((x) => x > 8).length, over16: v.filter((x) => x > 16).length };
}

async function main() {
  let url = arg('--url', null), server = null;
  if (!url) {
    const served = path.resolve(arg('--root', path.join(root, 'build', 'web')));
    server = spawn('python3', [path.join(root, 'tools', 'web', 'serve.py'), '--port', '0', '--root', served],
      { stdio: ['ignore', 'pipe', 'inherit'], env: { ...process.env, QUARNEL_SERVE_QUIET: '1' } });
    url = await new Promise((resolve) => server.stdout.on('data', (d) => {
      const m = /serving (http:\S+)/.exec(d.toString());
      if (m) resolve(m[1]);
    }));
  }
  const b = await Browser.launch({ width: W, height: H, extraArgs: CHROMIUM });
  try {
    const page = await b.newPage();
    await page.send('Page.addScriptToEvaluateOnNewDocument', { source: FRAME_TIMER });
    await page.enable({ width: W, height: H, touch: true, slowdown: SLOWDOWN });
    for (let visit = 1; visit <= VISITS; ++visit) {
      await page.goto(url);
      await page.waitFor('the page to finish preparing', () => page.eval('window.quarnelReady === true'), 600);
      const centre = async (p) => { const r = await page.read(`node:${p}.screenRect`); return { x: r[0] + r[2] / 2, y: r[1] + r[3] / 2 }; };
      const tap = async (p) => {
        await page.touch('touchStart', [await centre(p)]);
        await sleep(300);
        await page.touch('touchEnd', []);
      };
      await sleep(1000);
      if ((await page.read('UIManager.inputScreen')) === 'BrightnessMenu') {  // a fresh profile's first start
        await tap('GUI/BrightnessMenu/Panel/Continue');
        await page.waitFor('the main menu', async () => (await page.read('UIManager.inputScreen')) === 'MainMenu', 120);
      }
      // The maze's chance entities are held still: a player caught by one would be timed on the
      // death screen.
      await page.run('set node:Entities.activeSelf false');
      await tap('GUI/MainMenu/Play');
      await page.waitFor('the game to start', async () => (await page.read('GameManager.gamePaused')) === false, 120);
      await page.waitFor('the transition to end', async () => (await page.read('UIManager.transitionsRunning')) === 0, 120);
      const stick = await centre('GUI/PlayUI/Left Controller/Parent/Stick');
      await page.touch('touchStart', [{ ...stick, id: 1 }]);
      await page.touch('touchMove', [{ x: stick.x, y: stick.y - 60, id: 1 }]);
      await sleep(1000);

      await page.send('Tracing.start', { categories: 'toplevel,devtools.timeline', transferMode: 'ReportEvents' });
      const events = [];
      const onTrace = (m) => { if (m.method === 'Tracing.dataCollected') events.push(...m.params.value); };
      b.on(onTrace);
      if (PROFILE) {
        await page.send('Profiler.enable');
        await page.send('Profiler.setSamplingInterval', { interval: 250 });
        await page.send('Profiler.start');
      }
      await page.eval('window.__quarnelFrames.length = 0');
      // One moment on both clocks: the trace's (microseconds) and the page's (milliseconds).
      const markAt = await page.eval("(console.timeStamp('quarnel-mark'), performance.now())");
      const roomBefore = await page.read('WorldGenerator.currentRoom.name');
      await sleep(SECONDS * 500);
      // A change of room: the player stands at the spawn point of a room behind a doorway.
      await page.run('set node:Player.position node:Rooms/#1/#0/Spawnpoint.position');
      const changeAt = await page.eval('performance.now()');
      await page.waitFor('the room to change', async () => (await page.read('WorldGenerator.currentRoom.name')) !== roomBefore, 60);
      await sleep(SECONDS * 500);
      const frames = await page.eval('window.__quarnelFrames.splice(0)');
      if (arg('--screenshot', null)) await page.screenshot(perVisit(arg('--screenshot', null), visit));
      const profile = PROFILE ? (await page.send('Profiler.stop')).profile : null;
      const done = new Promise((resolve) => b.on((m) => { if (m.method === 'Tracing.tracingComplete') resolve(); }));
      await page.send('Tracing.end');
      await done;
      b.off(onTrace);
      await page.touch('touchEnd', []);
      if (arg('--trace', null)) fs.writeFileSync(perVisit(arg('--trace', null), visit), JSON.stringify({ traceEvents: events, markAt, changeAt, frames, ...(profile ? { profile } : {}) }));

      // Busy time between frames: the main thread's top-level tasks, summed from one frame's
      // start to the next.
      const main = events.find((e) => e.name === 'thread_name' && e.args && e.args.name === 'CrRendererMain');
      const busy = [];
      const mark = events.find((e) => e.name === 'TimeStamp' && JSON.stringify(e.args || {}).includes('quarnel-mark'));
      const offset = mark ? mark.ts / 1000 - markAt : 0;
      if (main && frames.length > 1 && events.some((e) => e.name === 'TimeStamp')) {
        const tasks = events.filter((e) => e.ph === 'X' && e.pid === main.pid && e.tid === main.tid && e.cat &&
          e.cat.split(',').includes('toplevel')).map((e) => [e.ts, e.dur || 0]).sort((a, b) => a[0] - b[0]);
        let t = 0;
        for (let i = 0; i + 1 < frames.length; ++i) {
          const from = frames[i][0] + offset, to = frames[i + 1][0] + offset;
          let sum = 0;
          for (; t < tasks.length && tasks[t][0] / 1000 < to; ++t)
            if (tasks[t][0] / 1000 >= from) sum += tasks[t][1] / 1000;
          busy.push(sum);
        }
      }
      // What the frames drew, with the quality a phone's player has (the profile's own setting).
      const drawn = {};
      for (const k of ['qualityLevel', 'drawCalls', 'batches', 'uiDrawCalls', 'objectsVisible', 'lightsVisible'])
        drawn[k] = await page.read(`Renderer.${k}`);
      // The GPU process's main thread (where a software rasterizer draws what the page sent,
      // not slowed by the throttle): how busy it was over the timed play, per frame the page ran.
      const gpuMain = events.find((e) => e.name === 'thread_name' && e.args && e.args.name === 'CrGpuMain');
      const gpuBusy = gpuMain ? events.filter((e) => e.ph === 'X' && e.pid === gpuMain.pid && e.tid === gpuMain.tid &&
        e.cat && e.cat.split(',').includes('toplevel')).reduce((sum, e) => sum + (e.dur || 0) / 1000, 0) : 0;
      const span = frames.length > 1 ? frames[frames.length - 1][0] - frames[0][0] : 0;
      const changeFrames = frames.filter(([start]) => start >= changeAt && start < changeAt + 2000).map(([, d]) => d);
      console.log(JSON.stringify({
        size: `${W}x${H}`, cpuSlowdown: SLOWDOWN, seconds: SECONDS, visit,
        frameMs: percentiles(frames.map(([, d]) => d)),
        framesPerSecond: span > 0 ? +((frames.length - 1) / (span / 1000)).toFixed(1) : 0,
        gpuProcessBusyShare: span > 0 ? +(gpuBusy / span).toFixed(3) : 0,
        gpuProcessMsPerFrame: frames.length ? +(gpuBusy / frames.length).toFixed(1) : 0,
        roomChangeFrameMs: percentiles(changeFrames),
        busyMsBetweenFrames: percentiles(busy),
        roomChanged: (await page.read('WorldGenerator.currentRoom.name')) !== roomBefore,
        drawn,
        ...(profile ? { profile: profileSummary(profile, SECONDS),
          // The same, only within the frames over 8 ms: what the slow ones do.
          slowFrameProfile: profileSummary(profile, 0, (us) => frames.some(([start, d]) => d > 8 &&
            us / 1000 - offset >= start && us / 1000 - offset < start + d)),
          // And within the frames of the two seconds after the change of room.
          roomChangeFrameProfile: profileSummary(profile, 0, (us) => frames.some(([start, d]) =>
            start >= changeAt && start < changeAt + 2000 && us / 1000 - offset >= start && us / 1000 - offset < start + d)),
        } : {}),
        errors: page.errors,
      }));
      page.errors.length = 0;
      // What the visit made and keeps (sounds, walkable data) is stored a moment after it was made.
      if (visit < VISITS) await sleep(3000);
    }
  } finally {
    await b.close();
    if (server) server.kill();
  }
}

main().catch((e) => { console.error(e.stack || e); process.exit(1); });
