'use strict';
// The sounds the game synthesizes, kept between visits: the game writes each clip to
// /quarnel-cache/sounds under its recipe's content hash (a changed recipe gets a new name, so
// it is made again). This keeps that folder in an IndexedDB database of its own, apart from the
// profile's store, so the profile's saves never walk or wait on megabytes of sound: the files
// are read back before the game starts. What the game made before its menu is stored a moment
// after it; the game asks again (Module.storeSoundCache) once it has made the rest, and a store
// also takes clips it made again (a stored one was damaged) and drops those whose file it
// removed (recipes the content no longer has).
// The rooms' prepared walkable data (/quarnel-cache/nav, written when a level's first game
// starts) is kept in the same database under "nav/" names; the game then calls
// Module.storeSoundCache itself. The procedural textures (/quarnel-cache/textures, made before
// the menu's first frame) are kept under "textures/" names.
// The page calls quarnelSoundCache(Module) before it loads the game's script.
window.quarnelSoundCache = function (Module) {
  // Each folder kept, the names of its files, and the prefix of their keys in the database.
  const folders = [
    { path: '/quarnel-cache/sounds', names: /^[0-9a-f]{16}\.qsnd$/, key: '' },
    { path: '/quarnel-cache/nav', names: /^[0-9a-f]{16}\.qnav$/, key: 'nav/' },
    { path: '/quarnel-cache/textures', names: /^[0-9a-f]{16}\.qtex$/, key: 'textures/' },
  ];
  function fileOf(key) {
    for (const f of folders) if (f.key && key.startsWith(f.key)) return f.path + '/' + key.slice(f.key.length);
    return folders[0].path + '/' + key;
  }
  const DB = 'quarnel-sounds', STORE = 'clips';
  // Names in the database, with the file node each was read into: a file the game wrote again
  // (the stored bytes were damaged, or not that recipe's) is a new node and is stored again.
  const known = new Map();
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
        if (!cursor) { db.close(); performance.mark('quarnel-cache-read'); removeRunDependency('sound cache'); return; }
        try {
          // The file takes the database's buffer as it is (some 25 MB in all): no second copy.
          FS.writeFile(fileOf(cursor.key), new Uint8Array(cursor.value), { canOwn: true });
          known.set(cursor.key, FS.lookupPath(fileOf(cursor.key)).node);
        } catch (e) { /* a name the folder cannot take: made again */ }
        cursor.continue();
      };
      req.onerror = function () { db.close(); removeRunDependency('sound cache'); };
    });
  }]);
  function nodeOf(path) {
    try { return FS.lookupPath(path).node; } catch (e) { return null; }
  }
  // Stores the files made or made again since the last store, and deletes the stored ones whose
  // file the game removed (clips of recipes the content no longer has).
  let storing = false, again = false;
  function store() {
    if (storing) { again = true; return; }
    const names = [];  // database keys
    const present = new Set();
    for (const f of folders) {
      try {
        for (const n of FS.readdir(f.path)) {
          if (!f.names.test(n)) continue;
          const key = f.key + n;
          present.add(key);
          if (known.get(key) !== nodeOf(fileOf(key))) names.push(key);
        }
      } catch (e) { /* no such folder yet */ }
    }
    const gone = [...known.keys()].filter((k) => !present.has(k));
    if (!names.length && !gone.length) return;
    storing = true;
    window.quarnelSoundsStoring = true;
    const finish = function () {
      storing = false;
      window.quarnelSoundsStoring = false;
      if (again) { again = false; store(); }
    };
    open(function (db) {
      if (!db) return finish();
      const tx = db.transaction(STORE, 'readwrite');
      const clips = tx.objectStore(STORE);
      const nodes = new Map();
      for (const n of names) {
        nodes.set(n, nodeOf(fileOf(n)));
        clips.put(FS.readFile(fileOf(n)).slice().buffer, n);
      }
      for (const n of gone) clips.delete(n);
      tx.oncomplete = function () {
        for (const [n, node] of nodes) known.set(n, node);
        for (const n of gone) known.delete(n);
        db.close();
        window.quarnelSoundsStored = (window.quarnelSoundsStored || 0) + 1;  // tests wait on this
        finish();
      };
      tx.onerror = tx.onabort = function () {
        db.close();
        console.warn('quarnel: the sound cache could not be stored (' + (tx.error || 'aborted') + ')');
        finish();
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
