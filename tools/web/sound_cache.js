'use strict';
// The sounds the game synthesizes, kept between visits: the game writes each clip to
// /quarnel-cache/sounds under its recipe's content hash (a changed recipe gets a new name, so
// it is made again), and this folder lives in IndexedDB. It is read back before the game starts
// and stored once the game has finished preparing, and again later for clips made afterwards.
// The rooms' prepared walkable data lives beside them in /quarnel-cache/nav, written when a
// level's first game starts; the game then calls Module.storeSoundCache itself.
// The page calls quarnelSoundCache(Module) before it loads the game's script.
window.quarnelSoundCache = function (Module) {
  const root = '/quarnel-cache';
  let storing = false, again = false;
  function store() {
    if (typeof IDBFS === 'undefined' || !FS.analyzePath(root).exists) return;
    if (storing) { again = true; return; }
    storing = true;
    // Only this folder's mount: the profile's has its own saves.
    IDBFS.syncfs(FS.lookupPath(root).node.mount, false, function (err) {
      storing = false;
      if (err) console.warn('quarnel: the sound cache could not be stored (' + err + ')');
      else window.quarnelSoundsStored = (window.quarnelSoundsStored || 0) + 1;  // tests wait on this
      if (again) { again = false; store(); }
    });
  }
  Module.preRun = (Module.preRun || []).concat([function () {
    FS.mkdir(root);
    FS.mount(IDBFS, {}, root);
    addRunDependency('sound cache');
    IDBFS.syncfs(FS.lookupPath(root).node.mount, true, function (err) {
      // Without it the sounds are made as on a first visit: nothing is lost.
      if (err) console.warn('quarnel: the sound cache could not be read (' + err + ')');
      removeRunDependency('sound cache');
    });
  }]);
  const progress = Module.setStartProgress;
  let stored = false;
  Module.setStartProgress = function (fraction) {
    if (progress) progress.call(Module, fraction);
    if (fraction >= 1 && !stored) {
      stored = true;
      store();
      // Clips asked for after the start (none today, but cheap to cover) are stored a little later.
      setTimeout(store, 30000);
    }
  };
  Module.storeSoundCache = store;
};
