'use strict';
// Full screen for the whole page, as browsers allow it: only from inside a gesture's own event
// (a touchend or a click; a touchstart does not count). The game's controls that switch it (the
// options' toggle, the pause menu's button) react a frame later, too late for that, so the page
// asks the game in the event itself whether the finger lifted over one of them and makes the
// request there. The game always hears the true state, including the browser's own changes
// (the back gesture, Escape), and a browser without the API says so, so that the game can show
// how to add it to the home screen instead.
//   quarnelFullscreen.install(Module, canvas)   once the game runs
(function () {
  const root = document.documentElement;
  const supported = !!(root.requestFullscreen || root.webkitRequestFullscreen) &&
    (document.fullscreenEnabled !== false && document.webkitFullscreenEnabled !== false);
  let pending = false;
  let Module = null;

  const current = () => !!(document.fullscreenElement || document.webkitFullscreenElement);

  function tell() {
    if (Module) Module.ccall('quarnel_fullscreen_state', null, ['number', 'number'], [supported ? 1 : 0, current() ? 1 : 0]);
  }

  // Asks the browser; true when a request was made. Outside a gesture nothing is asked (it would
  // only be refused) and the game keeps the true state.
  function request(on) {
    if (!supported || pending || on === current()) return pending;
    if (on && navigator.userActivation && !navigator.userActivation.isActive) return false;
    pending = true;
    const done = () => { pending = false; tell(); };
    try {
      const asked = on ? (root.requestFullscreen ? root.requestFullscreen({ navigationUI: 'hide' }) : root.webkitRequestFullscreen())
        : (document.exitFullscreen ? document.exitFullscreen() : document.webkitExitFullscreen());
      Promise.resolve(asked).then(function () {
        // Sideways, as the game is laid out for phones; desktop browsers refuse, which is fine.
        if (on && screen.orientation && screen.orientation.lock) return screen.orientation.lock('landscape').catch(function () {});
      }).then(done, function (e) {
        console.log('quarnel: full screen refused (' + e.message + ')');
        done();
      });
    } catch (e) {
      console.log('quarnel: full screen refused (' + e.message + ')');
      done();
    }
    return true;
  }

  // The point of a touchend or click in drawing-buffer pixels, as the game lays out its UI.
  function overControl(x, y) {
    const scale = window.devicePixelRatio || 1;
    return Module.ccall('quarnel_control_at', 'number', ['number', 'number', 'number'], [0, x * scale, y * scale]) === 1;
  }
  function onGesture(e) {
    if (!Module || !supported) return;
    const p = e.changedTouches ? e.changedTouches[0] : e;
    if (p && overControl(p.clientX, p.clientY)) request(!current());
  }

  // The first touch takes the whole screen, as phone games do; a mouse click does not, as on
  // the desktop the page is a window among others.
  function firstTouch(e) {
    window.removeEventListener('touchend', firstTouch, true);
    if (Module && e.changedTouches && !overControl(e.changedTouches[0].clientX, e.changedTouches[0].clientY)) request(true);
  }

  function install(module) {
    Module = module;
    window.addEventListener('touchend', onGesture, true);
    window.addEventListener('click', onGesture, true);
    window.addEventListener('touchend', firstTouch, true);
    document.addEventListener('fullscreenchange', tell);
    document.addEventListener('webkitfullscreenchange', tell);
    tell();
  }

  window.quarnelFullscreen = { install, request, supported, current };
})();
