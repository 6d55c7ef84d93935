#!/usr/bin/env bash
# Pictures of every creature in docs/screenshots/: each species at 2, 5 and 10 units in front of
# the player in the first room of "Level 0", lit by its lamps and with every lamp of the rooms
# switched off (the flashlight off too: only eyes and the bodies' rim remain), at 1280x720 and
# 2340x1080. The six views of one species and size are laid side by side in one PNG
# (creature_SPECIES_SIZE.png), each shrunk to a quarter (desktop) or a sixth (phone).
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
    {
      echo 'prefs set "Controls Card Shown" 1'
      echo 'call GameManager.SelectLevel "Level 0"'
      echo 'until UIManager.transitionsRunning == 0 within 30'
      echo 'call GameManager.StartNewGame'
      echo 'until UIManager.transitionsRunning == 0 within 30'
      echo 'seconds 1'
      echo 'call EntityManager.DeleteEntities true'
      echo 'set node:GUI/PlayUI.activeSelf false'
      for light in lit dark; do
        if [ "$light" = dark ]; then
          for r in 0 1 2; do echo "set node:Rooms/#$r/#0/Lamps.activeSelf false"; done
        fi
        for d in 2 5 10; do
          echo "spawn entities/$species [0, 0.02, $((22 + d))] 180"
          echo 'frames 2'
          echo 'set GameManager.gamePaused true'
          echo 'set node:Entities/#0/Model.activeSelf true'
          echo 'frames 2'
          echo "screenshot $work/raw_${light}_$d.png"
          echo 'set GameManager.gamePaused false'
          echo 'call EntityManager.DeleteEntities true'
          echo 'frames 2'
        done
      done
    } >"$work/shots.script"
    rm -f "$work"/profile.json*
    xvfb-run -a -s "-screen 0 ${size}x24" "$bin" --content "$here/content" --profile "$work/profile.json" \
      --resolution "$size" --windowed --seed 7 --lang en --script "$work/shots.script" >"$work/log" 2>&1 ||
      { cat "$work/log" >&2; exit 1; }
    tiles=()
    for light in lit dark; do
      for d in 2 5 10; do
        "$work/shrink_png" "$work/raw_${light}_$d.png" "$work/tile_${light}_$d.png" "$factor"
        tiles+=("$work/tile_${light}_$d.png")
      done
    done
    "$work/strip_png" "$out/creature_${species}_${size}.png" "${tiles[@]}"
    rm -f "$work"/raw_*.png "$work"/tile_*.png
  done
done
ls -la "$out"/creature_*
