#!/usr/bin/env bash
# Pictures of every creature in docs/screenshots/: each species at 2, 5 and 10 units in front of
# the player in the first room of "Level 0", at rest and on the move, lit by the room's lamps and
# with every lamp of the rooms switched off (the flashlight off too: only eyes and the bodies' rim
# remain), at 1280x720 and 2340x1080. One contact sheet per species and size
# (creature_SPECIES_SIZE.png), each view shrunk to a quarter (desktop) or a sixth (phone):
#   columns  2, 5 and 10 units
#   rows     lit at rest, lit on the move, dark at rest, dark on the move
# and five frames of its motion at 1280x720, the middle 400x400 of each at full size, in
# creature_SPECIES_motion.png.
#
# Each creature is held where it was brought in (the script's Entity.held: its own frame stops,
# its body shows and the animator moves it as the game does at the speed it is given): at rest
# it breathes, sways and twitches, not looking at the player; on the move it runs in place at
# its chasing speed with its eyes on the player. (Met as the game moves them, the fast ones cover
# a unit or two between two frames of a loaded machine, so no distance could be held to.)
# usage: tools/creature_screenshots.sh [OUTDIR]   (default docs/screenshots)
#   QUARNEL_SPECIES, QUARNEL_SIZES pick fewer of them
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/screenshots_common.sh"
out="${1:-$here/docs/screenshots}"
mkdir -p "$out"
png_tool shrink_png contact_sheet

lamps_off() { for r in 0 1 2; do echo "set node:Rooms/#$r/#0/Lamps.activeSelf false"; done; }

# bring SPECIES DISTANCE YAW SPEED WATCHING: a creature brought in DISTANCE units before the
# player, turned to YAW, and held there moving in place at SPEED units per second, its gaze on
# the player when WATCHING.
bring() {
  echo "spawn entities/$1 [0, 0.02, $((22 + $2))] $3"
  echo 'frames 1'
  echo "set node:Entities/#0.Entity.held $4"
  echo 'set node:Entities/#0.Entity.active true'
  echo "set node:Entities/#0.Entity.entitySeesPlayer $5"
  echo 'seconds 1'
}

# held SPECIES LIGHT STATE SPEED WATCHING: the views at 2, 5 and 10 units, facing the player;
# lit, the strip of that state too, turned three quarters so the gait shows.
held() {
  local species="$1" light="$2" state="$3" speed="$4" watching="$5" d k
  echo 'set node:Player.position [0, 0.95, 22]'
  echo 'set node:Player.rotation [0, 0, 0]'
  for d in 2 5 10; do
    bring "$species" "$d" 180 "$speed" "$watching"
    echo "screenshot $work/raw_${light}_${state}_$d.png"
    echo 'call EntityManager.DeleteEntities true'
    echo 'frames 2'
  done
  if [ "$light" = lit ] && [ "$state" = "$strip_state" ]; then
    bring "$species" "$strip_at" "$strip_yaw" "$speed" "$watching"
    for k in 1 2 3 4 5; do echo "seconds $strip_gap"; echo "screenshot $work/strip_$k.png"; done
    echo 'call EntityManager.DeleteEntities true'
    echo 'frames 2'
  fi
}

for size in ${QUARNEL_SIZES:-1280x720 2340x1080}; do
  factor=4
  [ "$size" = 2340x1080 ] && factor=6
  for species in ${QUARNEL_SPECIES:-bacteria skin_stealer lurker smiler}; do
    # The chasing speed (the template's runspeed), and where the strip is taken: the Bacteria's
    # run and the Lurker's crawl at 5 units, the Skin Stealer's lope whole at 10 (each turned 55
    # degrees off the player), the Smiler's face at rest at 2.
    case "$species" in
      bacteria) speed=4.5 strip_at=5 strip_state=move strip_gap=0.1 strip_yaw=125 ;;
      skin_stealer) speed=5.2 strip_at=10 strip_state=move strip_gap=0.1 strip_yaw=125 ;;
      lurker) speed=5.5 strip_at=5 strip_state=move strip_gap=0.1 strip_yaw=125 ;;
      *) speed=7 strip_at=2 strip_state=rest strip_gap=0.4 strip_yaw=180 ;;
    esac
    for light in lit dark; do
      {
        echo 'prefs set "Controls Card Shown" 1'
        echo 'call GameManager.SelectLevel "Level 0"'
        echo 'until UIManager.transitionsRunning == 0 within 30'
        echo 'call GameManager.StartNewGame'
        echo 'until UIManager.transitionsRunning == 0 within 30'
        echo 'seconds 1'
        echo 'call EntityManager.DeleteEntities true'
        echo 'set node:GUI/PlayUI.activeSelf false'
        [ "$light" = dark ] && lamps_off
        held "$species" "$light" rest 0 false
        held "$species" "$light" move "$speed" true
      } >"$work/shots.script"
      play "$size" 7 --lang en
    done
    views=()
    for light in lit dark; do
      for state in rest move; do
        for d in 2 5 10; do views+=("$work/raw_${light}_${state}_$d.png"); done
      done
    done
    "$work/contact_sheet" "$out/creature_${species}_${size}.png" "$factor" 3 "${views[@]}"
    if [ "$size" = 1280x720 ]; then
      frames=()
      for k in 1 2 3 4 5; do
        "$work/shrink_png" "$work/strip_$k.png" "$work/frame_$k.png" 1 440 160 400 400
        frames+=("$work/frame_$k.png")
      done
      "$work/contact_sheet" "$out/creature_${species}_motion.png" 1 5 "${frames[@]}"
    fi
    rm -f "$work"/raw_*.png "$work"/strip_*.png "$work"/frame_*.png
  done
done
ls -la "$out"/creature_*
