'use strict';
// How the page is held and what of it the player can see:
// - the turn hint: a phone held upright is asked to turn, as the game plays best sideways
//   (every screen lays out upright too, for a phone whose rotation is locked).
//   While the hint covers the game, the game is paused behind it (as for a hidden tab) and
//   comes back to its pause menu; a tap on the hint lets the game be played upright.
// - the safe area (notch, rounded corners, home bar) and the device pixel ratio, read again on every turn and resize,
//   including a turn by 180 degrees, which changes no size;
// - the canvas follows the visual viewport, so a phone browser's toolbar never covers the
//   bottom of the game.
//   quarnelOrientation.install(Module)   once the game runs
(function () {
  const turn = document.getElementById('turn');
  const safe = document.getElementById('safe');
  const canvas = document.getElementById('canvas');
  let Module = null;
  let covered = false;

  const hintShown = () => getComputedStyle(turn).display !== 'none';

  function followHint() {
    const now = hintShown();
    if (!Module || now === covered) return;
    covered = now;
    if (!document.hidden) Module.ccall('quarnel_page_visibility', null, ['number'], [now ? 1 : 0]);
  }

  // In drawing-buffer pixels, as the game lays out: left, top, right, bottom.
  function sendSafeArea() {
    if (!Module) return;
    const st = getComputedStyle(safe);
    const scale = window.devicePixelRatio || 1;  // SDL sizes the drawing buffer by it
    const px = (v) => (parseFloat(v) || 0) * scale;
    Module.ccall('quarnel_safe_area', null, ['number', 'number', 'number', 'number'],
                 [px(st.paddingLeft), px(st.paddingTop), px(st.paddingRight), px(st.paddingBottom)]);
    // The ratio changes with the browser's zoom, which comes as a resize.
    Module.ccall('quarnel_pixel_ratio', null, ['number'], [scale]);
  }

  function fitViewport() {
    const vv = window.visualViewport;
    // A pinch zoom changes the visual viewport's scale, not what the page has room for.
    if (vv && Math.abs(vv.scale - 1) < 0.01) {
      canvas.style.height = Math.round(vv.height) + 'px';
      canvas.style.width = Math.round(vv.width) + 'px';
    } else {
      canvas.style.height = '';
      canvas.style.width = '';
    }
  }

  function changed() {
    fitViewport();
    // The insets settle a moment after the turn's resize on some browsers: read them now and
    // again once the turn is done.
    sendSafeArea();
    setTimeout(sendSafeArea, 0);
    setTimeout(sendSafeArea, 300);
    followHint();
  }

  function install(module) {
    Module = module;
    window.addEventListener('resize', changed);
    window.addEventListener('orientationchange', changed);
    if (screen.orientation) screen.orientation.addEventListener('change', changed);
    if (window.visualViewport) window.visualViewport.addEventListener('resize', changed);
    matchMedia('(orientation: portrait)').addEventListener('change', changed);
    // A hint shown while the tab was hidden still covers the game when the tab comes back.
    document.addEventListener('visibilitychange', function () {
      if (!document.hidden && covered) Module.ccall('quarnel_page_visibility', null, ['number'], [1]);
    });
    changed();
  }

  // A tap on the hint lets the game be played upright, before the game runs too.
  turn.addEventListener('click', function () {
    turn.classList.add('dismissed');
    followHint();
  });

  window.quarnelOrientation = { install, sendSafeArea, hintShown };
})();
