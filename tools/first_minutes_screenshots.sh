#!/usr/bin/env bash
# The pictures of a new player's first minutes in docs/screenshots/: the controls card, the first
# room of a big start hall, the drink hint, a touch player's first-run hint, a mission done in play and the death screen with its
# cause, at 1280x720 (keys and mouse) and at 2340x1080 (a phone in landscape), taken under Xvfb
# from the current build and shrunk as tools/docs_screenshots.sh does.
# usage: tools/first_minutes_screenshots.sh [OUTDIR]   (default docs/screenshots)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/screenshots_common.sh"
out="${1:-$here/docs/screenshots}"
mkdir -p "$out"
png_tool shrink_png

# run SIZE FACTOR SEED EXTRA-ARGS... < script: a fresh profile; every shot shrunk by FACTOR.
run() { shoot "$@"; }

for size in 1280x720 2340x1080; do
  factor=2
  [ "$size" = 2340x1080 ] && factor=3
  # Seed 1 begins in the big pillared hall, the darkest first room before it had an ambient.
  run "$size" "$factor" 1 <<SCRIPT
call GameManager.SelectLevel "Level 0"
until UIManager.transitionsRunning == 0 within 30
press GUI/MainMenu/Play
until UIManager.transitionsRunning == 0 within 30
key down W
frames 1
key up W
seconds 0.5
screenshot $work/raw_first_card_${size}.png
key down Space
frames 1
key up Space
seconds 1
call EntityManager.DeleteEntities false
seconds 2
screenshot $work/raw_first_dark_hall_${size}.png
key down Q
frames 1
key up Q
seconds 0.3
screenshot $work/raw_first_hint_drink_${size}.png
SCRIPT
  # On this day (ahead of the clock, so the game draws it) and seed the second mission is to meet
  # a Lurker: met, it completes in play; then a Bacteria brought in beside the player hunts them.
  run "$size" "$factor" 3 <<SCRIPT
prefs set "Controls Card Shown" 1
date 2027-06-01 09:00:00
press GUI/MainMenu/Play
until UIManager.transitionsRunning == 0 within 30
until EntityManager.grace == true within 3
call EntityManager.StartGrace 0
call EntityManager.DeleteEntities false
seconds 1
call MissionManager.TriggerEncounterEntity Lurker
seconds 0.3
screenshot $work/raw_first_mission_done_${size}.png
seconds 4
spawn entities/bacteria node:Rooms/#1/#0/Spawnpoint.position
until GameManager.gamePaused == true within 60
until UIManager.transitionsRunning == 0 within 30
seconds 0.5
screenshot $work/raw_first_death_cause_${size}.png
SCRIPT
  # A touch player's first-run hint over the play controls: the sanity meter's, once it has fallen.
  run "$size" "$factor" 3 --touch <<SCRIPT
press GUI/MainMenu/Play
until UIManager.transitionsRunning == 0 within 30
until EntityManager.grace == true within 3
call EntityManager.DeleteEntities false
set GameMechanics.sanity 80
until UIManager.hint == "Hint Sanity Shown" within 2
seconds 0.5
screenshot $work/raw_first_hint_sanity_${size}.png
SCRIPT
  # The options screen with its Vibration row: a phone (a touch screen) starts with it on.
  touch=()
  [ "$size" = 2340x1080 ] && touch=(--touch)
  run "$size" "$factor" 3 "${touch[@]}" <<SCRIPT
call OptionsManager.OpenOptionsMenu
until UIManager.transitionsRunning == 0 within 30
seconds 0.3
screenshot $work/raw_first_options_haptics_${size}.png
SCRIPT
done
ls -la "$out"/first_*
