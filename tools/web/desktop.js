'use strict';
// What a browser keeps for itself and the game must still hear:
// - Escape while the mouse is captured releases the mouse and never reaches the page: the lost
//   capture is reported, and the game takes it as the Escape it was (it pauses).
// - A click on the buttons that go into play captures the mouse at once, in the click's own
//   event (the only place a browser grants it), instead of on the next click.
// - The back gesture or button during play would leave the page: one history entry of our own
//   takes it, and the game hears its back key (Escape: pause, or back one screen) instead.
//   quarnelDesktop.install(Module, canvas)   once the game runs
(function () {
  let Module = null;
  let trapped = false;

  function onLockChange() {
    if (!document.pointerLockElement && Module) Module.ccall('quarnel_pointer_lock_lost', null, [], []);
  }

  function onClick(e) {
    if (!Module || document.pointerLockElement || e.button !== 0) return;
    const scale = window.devicePixelRatio || 1;
    const over = Module.ccall('quarnel_control_at', 'number', ['number', 'number', 'number'], [1, e.clientX * scale, e.clientY * scale]);
    if (over === 1 && e.target && e.target.requestPointerLock) e.target.requestPointerLock();
  }

  // Browsers skip history entries made without a gesture when going back: the entry is made on
  // the first one.
  function trapBack() {
    if (trapped) return;
    trapped = true;
    history.pushState({ quarnel: 'play' }, '');
  }
  function onBack() {
    if (!Module) return;
    Module.ccall('quarnel_back', null, [], []);
    history.pushState({ quarnel: 'play' }, '');
  }

  function install(module, canvas) {
    Module = module;
    document.addEventListener('pointerlockchange', onLockChange);
    canvas.addEventListener('click', onClick);
    for (const type of ['touchend', 'click', 'keydown']) window.addEventListener(type, trapBack, { capture: true, once: true });
    window.addEventListener('popstate', onBack);
  }

  window.quarnelDesktop = { install };
})();
