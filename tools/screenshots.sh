#!/usr/bin/env bash
# Screenshots of every level's main menu, its backdrop alone and its first room under Xvfb, with their mean luminance
# (0..255, Rec. 601 grey) and the share of near-black pixels (grey below 16).
# usage: tools/screenshots.sh OUTDIR [WxH ...]   (default sizes 1280x720 2340x1080)
# QUARNEL_BIN, QUARNEL_QUALITY (0 or 1, "Settings Quality") and QUARNEL_SEED change the run.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:?usage: tools/screenshots.sh OUTDIR [WxH ...]}"
shift
sizes=("$@")
[ ${#sizes[@]} -eq 0 ] && sizes=(1280x720 2340x1080)
bin="${QUARNEL_BIN:-$here/build/release/quarnel}"
quality="${QUARNEL_QUALITY:-0}"
seed="${QUARNEL_SEED:-7}"
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

slug() { echo "$1" | tr 'A-Z .' 'a-z__'; }

for size in "${sizes[@]}"; do
  for level in "Level 0" "Level 0.1" "Level 0.7" "Level Run"; do
    s="$(slug "$level")"
    {
      echo "prefs set \"Controls Card Shown\" 1"
      if [ "$quality" = 1 ]; then
        echo "press GUI/MainMenu/Settings"
        echo "press \"GUI/SettingsMenu/Panel/Body Settings/List/Scroll/Setting High Quality/Image\""
        echo "expect prefs \"Settings Quality\" == 1"
      fi
      echo "call GameManager.SelectLevel \"$level\""
      echo "until UIManager.transitionsRunning == 0 within 30"
      echo "seconds 1"
      echo "screenshot $out/menu_${s}_${size}.png"
      echo "set node:GUI/MainMenu.activeSelf false"
      echo "screenshot $out/backdrop_${s}_${size}.png"
      echo "set node:GUI/MainMenu.activeSelf true"
      echo "call GameManager.StartNewGame"
      echo "until UIManager.transitionsRunning == 0 within 30"
      echo "seconds 4"
      echo "screenshot $out/play_${s}_${size}.png"
    } >"$work/shots.script"
    xvfb-run -a -s "-screen 0 ${size}x24" "$bin" --content "$here/content" --profile "$work/profile.json" \
      --resolution "$size" --windowed --seed "$seed" --script "$work/shots.script" >"$work/log" 2>&1 ||
      { cat "$work/log" >&2; exit 1; }
    rm -f "$work"/profile.json*
  done
done

g++ -O2 -std=c++17 "$here/tools/image_stats.cpp" -o "$work/image_stats" -lstb
"$work/image_stats" "$out"/*.png
