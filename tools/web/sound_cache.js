'use strict';
// The sounds the game synthesizes, kept between visits: the game writes each clip to
// /quarnel-cache/sounds under its recipe's content hash (a changed recipe gets a new name, so
// it is made again). This keeps that folder in an IndexedDB database of its own, apart from the
// profile's store, so the profile's saves never walk or wait on megabytes of sound: the files
// are read back before the game starts and the new ones stored once it has finished preparing.
// The page calls quarnelSoundCache(Module) before it loads the game's script.
window.quarnelSoundCache = function (Module) {
  const folder = '/quarnel-cache/sounds';
  const DB = 'quarnel-sounds', STORE = 'clips';
  const known = new Set();  // names already in the database
  function open(done) {
    let req;
    try { req = indexedDB.open(DB, 1); } catch (e) { return done(null); }
    req.onupgradeneeded = function () { req.result.createObjectStore(STORE); };
    req.onsuccess = function () { done(req.result); };
    req.onerror = function () { done(null); };
  }
  function mkdirs() {
    let p = '';
    for (const part of folder.split('/').filter(Boolean)) {
      p += '/' + part;
      if (!FS.analyzePath(p).exists) FS.mkdir(p);
    }
  }
  Module.preRun = (Module.preRun || []).concat([function () {
    mkdirs();
    addRunDependency('sound cache');
    open(function (db) {
      // Without it the sounds are made as on a first visit: nothing is lost.
      if (!db) { removeRunDependency('sound cache'); return; }
      const req = db.transaction(STORE, 'readonly').objectStore(STORE).openCursor();
      req.onsuccess = function () {
        const cursor = req.result;
        if (!cursor) { db.close(); removeRunDependency('sound cache'); return; }
        try {
          FS.writeFile(folder + '/' + cursor.key, new Uint8Array(cursor.value));
          known.add(cursor.key);
        } catch (e) { /* a name the folder cannot take: made again */ }
        cursor.continue();
      };
      req.onerror = function () { db.close(); removeRunDependency('sound cache'); };
    });
  }]);
  function store() {
    let names;
    try { names = FS.readdir(folder).filter((n) => /^[0-9a-f]{16}\.qsnd$/.test(n) && !known.has(n)); } catch (e) { return; }
    if (!names.length) return;
    open(function (db) {
      if (!db) return;
      const tx = db.transaction(STORE, 'readwrite');
      const clips = tx.objectStore(STORE);
      for (const n of names) clips.put(FS.readFile(folder + '/' + n).slice().buffer, n);
      tx.oncomplete = function () {
        for (const n of names) known.add(n);
        db.close();
        window.quarnelSoundsStored = (window.quarnelSoundsStored || 0) + 1;  // tests wait on this
      };
      tx.onerror = tx.onabort = function () {
        db.close();
        console.warn('quarnel: the sound cache could not be stored (' + (tx.error || 'aborted') + ')');
      };
    });
  }
  const progress = Module.setStartProgress;
  let stored = false;
  Module.setStartProgress = function (fraction) {
    if (progress) progress.call(Module, fraction);
    if (fraction >= 1 && !stored) {
      stored = true;
      // After the first frames, not in their way.
      setTimeout(store, 2000);
    }
  };
  Module.storeSoundCache = store;
};
