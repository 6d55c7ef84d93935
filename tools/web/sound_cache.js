'use strict';
// The sounds the game synthesizes, kept between visits: the game writes each clip to
// /quarnel-cache/sounds under its recipe's content hash (a changed recipe gets a new name, so
// it is made again). This keeps that folder in an IndexedDB database of its own, apart from the
// profile's store, so the profile's saves never walk or wait on megabytes of sound: the files
// are read back before the game starts and the new ones stored once it has finished preparing.
// The rooms' prepared walkable data (/quarnel-cache/nav, written when a level's first game
// starts) is kept in the same database under "nav/" names; the game then calls
// Module.storeSoundCache itself.
// The page calls quarnelSoundCache(Module) before it loads the game's script.
window.quarnelSoundCache = function (Module) {
  // Each folder kept, the names of its files, and the prefix of their keys in the database.
  const folders = [
    { path: '/quarnel-cache/sounds', names: /^[0-9a-f]{16}\.qsnd$/, key: '' },
    { path: '/quarnel-cache/nav', names: /^[0-9a-f]{16}\.qnav$/, key: 'nav/' },
  ];
  function fileOf(key) {
    for (const f of folders) if (f.key && key.startsWith(f.key)) return f.path + '/' + key.slice(f.key.length);
    return folders[0].path + '/' + key;
  }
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
    for (const f of folders) {
      let p = '';
      for (const part of f.path.split('/').filter(Boolean)) {
        p += '/' + part;
        if (!FS.analyzePath(p).exists) FS.mkdir(p);
      }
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
          FS.writeFile(fileOf(cursor.key), new Uint8Array(cursor.value));
          known.add(cursor.key);
        } catch (e) { /* a name the folder cannot take: made again */ }
        cursor.continue();
      };
      req.onerror = function () { db.close(); removeRunDependency('sound cache'); };
    });
  }]);
  function store() {
    const names = [];  // database keys
    for (const f of folders) {
      try {
        for (const n of FS.readdir(f.path)) if (f.names.test(n) && !known.has(f.key + n)) names.push(f.key + n);
      } catch (e) { /* no such folder yet */ }
    }
    if (!names.length) return;
    open(function (db) {
      if (!db) return;
      const tx = db.transaction(STORE, 'readwrite');
      const clips = tx.objectStore(STORE);
      for (const n of names) clips.put(FS.readFile(fileOf(n)).slice().buffer, n);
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
