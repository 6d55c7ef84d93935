'use strict';
// Downloads the game's files (script, WebAssembly, preloaded content) itself, so the bar counts
// every byte of them, a download that fails or stalls says which file and why, and nothing waits
// forever: one failure is retried by itself, the next shows a Retry button. When all are in,
// the files are handed to the game's script. Before any of it, a browser that cannot run the
// game at all (no WebAssembly, no WebGL 2) is told so.
//   quarnelLoader.start(Module, {progress(fraction), failed(text, retry), ready()})
(function () {
  // Written by the build: the hashed file names and their sizes as they are on disk.
  const FILES = /*QUARNEL_FILES*/ { js: { url: 'quarnel.js', size: 0 }, wasm: { url: 'quarnel.wasm', size: 0 }, data: { url: 'quarnel.data', size: 0 } };
  // No byte for this long is a stalled download (a phone gone out of range, a proxy holding it).
  const STALL_SECONDS = Number(new URLSearchParams(location.search).get('stall')) || 20;

  function whyNotRunnable() {
    if (typeof WebAssembly !== 'object') return 'This browser cannot run the game: it has no WebAssembly.';
    try {
      const gl = document.createElement('canvas').getContext('webgl2');
      if (!gl) return 'This browser cannot show the game: WebGL 2 is turned off or not supported on this device.';
      const lose = gl.getExtension('WEBGL_lose_context');
      if (lose) lose.loseContext();  // the game makes its own; this one is not kept
    } catch (e) {
      return 'This browser cannot show the game: WebGL 2 failed (' + e.message + ').';
    }
    return '';
  }

  const mb = (n) => (n / 1e6).toFixed(1) + ' MB';
  const shortName = (url) => url.replace(/\.[0-9a-f]{16}\./, '.');

  // One file, its bytes counted into `file.loaded` as they come; rejects with a sentence.
  function download(file, onBytes) {
    const controller = new AbortController();
    let stalled = false, timer = 0;
    const watch = () => {
      clearTimeout(timer);
      timer = setTimeout(() => { stalled = true; controller.abort(); }, STALL_SECONDS * 1000);
    };
    const name = shortName(file.url);
    file.loaded = 0;
    watch();
    return fetch(file.url, { signal: controller.signal }).then((response) => {
      if (!response.ok) throw new Error(`${name} could not be downloaded: the server answered ${response.status} ${response.statusText}`.trim() + '.');
      const reader = response.body.getReader();
      const parts = [];
      return (function next() {
        return reader.read().then(({ done, value }) => {
          if (done) return parts;
          watch();
          parts.push(value);
          file.loaded += value.length;
          onBytes();
          return next();
        });
      })();
    }, (e) => { throw stalled ? stallError(name) : e; }).then((parts) => {
      clearTimeout(timer);
      if (file.size && file.loaded !== file.size) {
        throw new Error(`${name} arrived incomplete (${mb(file.loaded)} of ${mb(file.size)}).`);
      }
      const bytes = new Uint8Array(file.loaded);
      let at = 0;
      for (const p of parts) { bytes.set(p, at); at += p.length; }
      file.bytes = bytes;
    }).catch((e) => {
      clearTimeout(timer);
      if (stalled) throw stallError(name);
      if (/could not be downloaded|arrived incomplete/.test(e.message)) throw e;
      throw new Error(`${name} could not be downloaded: the connection broke off` +
        (file.loaded ? ` after ${mb(file.loaded)} of ${mb(file.size)}` : '') + '.');
    });
  }
  function stallError(name) { return new Error(`${name} could not be downloaded: nothing arrived for ${STALL_SECONDS} s.`); }

  function start(Module, ui) {
    const why = whyNotRunnable();
    if (why) { ui.failed(why, null); return; }
    const files = [FILES.js, FILES.wasm, FILES.data];
    const total = files.reduce((s, f) => s + f.size, 0) || 1;
    const progress = () => ui.progress(Math.min(1, files.reduce((s, f) => s + (f.bytes ? f.bytes.length : f.loaded || 0), 0) / total));
    let retriedByItself = false;

    function attempt() {
      progress();
      return Promise.all(files.filter((f) => !f.bytes).map((f) => download(f, progress)));
    }
    function failedOnce(e) {
      console.warn('quarnel: ' + e.message);
      if (!retriedByItself) {
        retriedByItself = true;
        ui.progress(0, 'Retrying');
        return new Promise((r) => setTimeout(r, 1000)).then(attempt).catch(failedOnce);
      }
      ui.failed(e.message + ' Check the connection and try again.', () => attempt().then(run, failedOnce));
      return new Promise(() => {});  // the Retry button goes on from here
    }
    function run() {
      Module.wasmBinary = FILES.wasm.bytes;
      Module.getPreloadedPackage = function () {
        const b = FILES.data.bytes;
        return b.buffer.byteLength === b.length ? b.buffer : b.slice().buffer;
      };
      ui.ready();
      const script = document.createElement('script');
      script.src = URL.createObjectURL(new Blob([FILES.js.bytes], { type: 'text/javascript' }));
      script.onerror = function () { ui.failed('The game\'s script could not be started.', null); };
      document.body.appendChild(script);
    }
    attempt().catch(failedOnce).then(run);
  }

  // After a complete start the page keeps an offline copy of itself (see sw.js).
  function keepOfflineCopy() {
    if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
    navigator.serviceWorker.register('sw.js').then(function () {
      window.quarnelOffline = 'registered';
      return navigator.serviceWorker.ready;
    }).then(function () { window.quarnelOffline = 'ready'; })
      .catch(function (e) { console.warn('quarnel: no offline copy (' + e.message + ')'); });
  }

  window.quarnelLoader = { start, keepOfflineCopy, files: FILES };
})();
