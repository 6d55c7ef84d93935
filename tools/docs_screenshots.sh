#!/usr/bin/env bash
# The pictures in docs/screenshots/ and the README: every level's first room at 1280x720 (keys
# and mouse) and at 2340x1080 (a phone in landscape, touch controls), and every menu at 1280x720.
# Taken under Xvfb from the current build, then shrunk (tools/shrink_png.cpp) to stay small.
# usage: tools/docs_screenshots.sh [OUTDIR]   (default docs/screenshots)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/screenshots_common.sh"
out="${1:-$here/docs/screenshots}"
mkdir -p "$out"
png_tool shrink_png

# run SIZE FACTOR EXTRA-ARGS... < script: runs the game on a fresh profile, shrinks every shot.
run() {
  local size="$1" factor="$2"
  shift 2
  shoot "$size" "$factor" 7 "$@"
}

slug() { echo "$1" | tr 'A-Z .' 'a-z__'; }

for level in "Level 0" "Level 0.1" "Level 0.7" "Level Run"; do
  s="$(slug "$level")"
  wait=4
  [ "$level" = "Level Run" ] && wait=8  # after its first seconds in the dark the chase turns red
  for size in 1280x720 2340x1080; do
    factor=2 touch=()
    [ "$size" = 2340x1080 ] && factor=3 touch=(--touch)
    run "$size" "$factor" "${touch[@]}" <<SCRIPT
prefs set "Controls Card Shown" 1
call GameManager.SelectLevel "$level"
until UIManager.transitionsRunning == 0 within 30
call GameManager.StartNewGame
until UIManager.transitionsRunning == 0 within 30
seconds $wait
screenshot $work/raw_${s}_${size}.png
SCRIPT
  done
done

menu() { echo "until UIManager.transitionsRunning == 0 within 30"; echo "seconds 0.5"; echo "screenshot $work/raw_menu_$1.png"; }
{
  menu main
  echo "press GUI/MainMenu/Levels"; menu levels; echo "call GameManager.GoToMainMenu"; echo "until UIManager.transitionsRunning == 0 within 30"
  echo "press GUI/MainMenu/Upgrades"; menu upgrades; echo "call GameManager.GoToMainMenu"; echo "until UIManager.transitionsRunning == 0 within 30"
  echo "press GUI/MainMenu/Missions"; menu missions; echo "call GameManager.GoToMainMenu"; echo "until UIManager.transitionsRunning == 0 within 30"
  echo "press GUI/MainMenu/Settings"; menu settings; echo "call GameManager.GoToMainMenu"; echo "until UIManager.transitionsRunning == 0 within 30"
  echo "until UIManager.transitionsRunning == 0 within 30"
  echo "press GUI/MainMenu/Play"
  echo "until UIManager.transitionsRunning == 0 within 30"
  echo "key down W"; echo "seconds 0.2"; echo "key up W"
  menu controls_card
  echo "seconds 1"
  echo "key down Space"; echo "key up Space"; echo "seconds 0.5"
  echo "key down Escape"; echo "key up Escape"; menu pause; echo "press GUI/PauseMenu/Resume"
  echo "until UIManager.transitionsRunning == 0 within 30"
  echo "call GameMechanics.Hide false"; menu locker
  echo "call GameMechanics.Hide false"
  echo "call GameManager.PlayerDied"; menu death
} | run 1280x720 2
ls -la "$out"
