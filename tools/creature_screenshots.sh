#!/usr/bin/env bash
# Pictures of every creature in docs/screenshots/: each species at 2, 5 and 10 units in front of
# the player in the first room of "Level 0", lit by its lamps and with every lamp of the rooms
# switched off (the flashlight off too: only eyes and the bodies' rim remain), at 1280x720 and
# 2340x1080. The six views of one species and size are laid side by side in one PNG
# (creature_SPECIES_SIZE.png), each shrunk to a quarter (desktop) or a sixth (phone); five frames
# of its motion at 1280x720 go into creature_SPECIES_motion.png. The Bacteria and the Skin Stealer
# are taken as they come on; the Lurker and the Smiler where they were brought in.
# usage: tools/creature_screenshots.sh [OUTDIR]   (default docs/screenshots)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:-$here/docs/screenshots}"
bin="${QUARNEL_BIN:-$here/build/release/quarnel}"
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
g++ -O2 -std=c++17 "$here/tools/shrink_png.cpp" -o "$work/shrink_png" -lstb
g++ -O2 -std=c++17 "$here/tools/strip_png.cpp" -o "$work/strip_png" -lstb

for size in ${QUARNEL_SIZES:-1280x720 2340x1080}; do
  factor=4
  [ "$size" = 2340x1080 ] && factor=6
  for species in ${QUARNEL_SPECIES:-bacteria skin_stealer lurker smiler}; do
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
      lamps_off() { for r in 0 1 2; do echo "set node:Rooms/#$r/#0/Lamps.activeSelf false"; done; }
      [ "$light" = dark ] && lamps_off
        case "$species" in
          bacteria)
            # A walker shows its body only while it is out hunting: it is brought in at the next
            # room's spawn point, far down the corridor the player faces, turned toward the
            # player, and taken as it comes on.
            echo 'set node:Player.position [0, 0.95, 22]'
            echo 'set node:Player.rotation [0, 0, 0]'
            echo 'set GameMechanics.sanity 100000'  # it bites: the player must outlive the pictures
            echo "spawn entities/$species node:Rooms/#1/#0/Spawnpoint.position 180"
            echo 'until node:Entities/#0.Entity.modelShown == true within 10'
            echo 'until node:Entities/#0.Entity.distance > 11 within 10'
            for d in 10 5 2; do
              echo "until node:Entities/#0.Entity.distance < $d.3 within 90"
              echo "screenshot $work/raw_${light}_$d.png"
              if [ "$d" = 5 ] && [ "$light" = lit ]; then
                for k in 1 2 3 4 5; do echo 'frames 1'; echo "screenshot $work/strip_$k.png"; done
              fi
            done
            echo 'call EntityManager.DeleteEntities true'
            echo 'set GameMechanics.sanity 100'
            echo 'frames 2'
            ;;
          skin_stealer)
            # It shows itself only far from the player and chases only a player it sees within
            # its trigger radius: brought in down the corridor, it is met as a player meets it,
            # by walking toward it until it notices, and taken as it comes on.
            echo 'set node:Player.position [0, 0.95, 22]'
            echo 'set node:Player.rotation [0, 0, 0]'
            echo 'set GameMechanics.sanity 100000'
            echo "spawn entities/$species node:Rooms/#1/#0/Spawnpoint.position 180"
            echo 'until node:Entities/#0.Entity.modelShown == true within 10'
            echo 'key down W'
            echo 'until node:Entities/#0.Entity.entitySeesPlayer == true within 30'
            echo 'key up W'
            # The walk brought new rooms in, lit.
            [ "$light" = dark ] && lamps_off
            for d in 10 5 2; do
              echo "until node:Entities/#0.Entity.distance < $d.3 within 90"
              echo "screenshot $work/raw_${light}_$d.png"
              # Its lope whole, from where all of it is in view (it runs: frame after frame).
              if [ "$d" = 10 ] && [ "$light" = lit ]; then
                for k in 1 2 3 4 5; do echo 'frames 1'; echo "screenshot $work/strip_$k.png"; done
              fi
            done
            echo 'call EntityManager.DeleteEntities true'
            echo 'set GameMechanics.sanity 100'
            echo 'frames 2'
            ;;
          *)
            for d in 2 5 10; do
              echo "spawn entities/$species [0, 0.02, $((22 + d))] 180"
              echo 'frames 2'
              echo 'set node:Entities/#0/Model.activeSelf true'
              echo 'frames 2'
              echo "screenshot $work/raw_${light}_$d.png"
              if [ "$d" = 2 ] && [ "$light" = lit ]; then
                for k in 1 2 3 4 5; do echo 'seconds 0.4'; echo "screenshot $work/strip_$k.png"; done
              fi
              echo 'call EntityManager.DeleteEntities true'
              echo 'frames 2'
            done
            ;;
        esac
    } >"$work/shots.script"
    rm -f "$work"/profile.json*
    xvfb-run -a -s "-screen 0 ${size}x24" "$bin" --content "$here/content" --profile "$work/profile.json" \
      --resolution "$size" --windowed --seed 7 --lang en --script "$work/shots.script" >"$work/log" 2>&1 ||
      { cat "$work/log" >&2; exit 1; }
    done
    tiles=()
    for light in lit dark; do
      for d in 2 5 10; do
        "$work/shrink_png" "$work/raw_${light}_$d.png" "$work/tile_${light}_$d.png" "$factor"
        tiles+=("$work/tile_${light}_$d.png")
      done
    done
    "$work/strip_png" "$out/creature_${species}_${size}.png" "${tiles[@]}"
    if [ "$size" = 1280x720 ]; then
      frames=()
      for k in 1 2 3 4 5; do
        "$work/shrink_png" "$work/strip_$k.png" "$work/frame_$k.png" 4
        frames+=("$work/frame_$k.png")
      done
      "$work/strip_png" "$out/creature_${species}_motion.png" "${frames[@]}"
    fi
    rm -f "$work"/raw_*.png "$work"/tile_*.png "$work"/strip_*.png "$work"/frame_*.png
  done
done
ls -la "$out"/creature_*
