#!/usr/bin/env bash
# The chase's running view under Xvfb: at 0, 3, 6 and 30 s into a game of "Level Run" and with
# the crowd 5 units behind, at each size and quality setting, with their brightness figures
# (tools/image_stats.cpp: mean grey 0..255, share of near-black pixels, percentiles). The crowd
# is held back so nobody is caught before the 30 s shot; the player looks down the corridor
# along -x from the first room's spawn point, as a runner does.
# usage: tools/level_run_screenshots.sh OUTDIR [WxH ...]   (default sizes 1280x720 2340x1080)
# QUARNEL_BIN, QUARNEL_SEED and QUARNEL_QUALITIES ("0 1" by default) change the run; the phone
# size runs with touch controls.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/screenshots_common.sh"
out="${1:?usage: tools/level_run_screenshots.sh OUTDIR [WxH ...]}"
shift
sizes=("$@")
[ ${#sizes[@]} -eq 0 ] && sizes=(1280x720 2340x1080)
seed="${QUARNEL_SEED:-7}"
qualities="${QUARNEL_QUALITIES:-0 1}"
mkdir -p "$out"

hold_back() {  # seconds to wait, with the crowd kept 50 units behind the player
  local left="$1"
  while [ "$left" -gt 0 ]; do
    echo "set node:Entities/LevelRunEntities.position [50, 0, 0]"
    echo "seconds 1"
    left=$((left - 1))
  done
}

for size in "${sizes[@]}"; do
  for quality in $qualities; do
    tag="q${quality}_${size}"
    {
      echo "prefs set \"Controls Card Shown\" 1"
      # Captions on, so the crowd's scream at the start shows its line.
      echo "call OptionsManager.SetOption \"Settings Captions\" 1"
      if [ "$quality" = 1 ]; then
        echo "press GUI/MainMenu/Settings"
        echo "press \"GUI/SettingsMenu/Panel/Body Settings/List/Scroll/Setting High Quality/Image\""
        echo "expect prefs \"Settings Quality\" == 1"
        echo "call UIManager.OpenUI GUI/MainMenu"
      fi
      echo "call GameManager.SelectLevel \"Level Run\""
      echo "until UIManager.transitionsRunning == 0 within 30"
      echo "call GameManager.StartNewGame"
      echo "until UIManager.transitionsRunning == 0 within 30"
      echo "screenshot $out/level_run_0s_${tag}.png"
      hold_back 3
      echo "screenshot $out/level_run_3s_${tag}.png"
      hold_back 3
      echo "screenshot $out/level_run_6s_${tag}.png"
      hold_back 24
      echo "screenshot $out/level_run_30s_${tag}.png"
      # The player stands on the spawn point, 2 units in from the first room's east doorway; the
      # shot is of the very next frame, before the crowd comes much nearer.
      echo "set node:Entities/LevelRunEntities.position [3, 0, 0]"
      echo "screenshot $out/level_run_glare5_${tag}.png"
      echo "get LevelRun.distance"
      echo "get LevelRun.shownGlare"
    } >"$work/shots.script"
    touch=()
    [ "$size" = 2340x1080 ] && touch=(--touch)  # a phone held sideways: the touch controls
    play "$size" "$seed" "${touch[@]}"
    grep '"get"' "$work/log" | sed "s/^/$tag /" || true
  done
done

png_tool image_stats
"$work/image_stats" "$out"/level_run_*.png
