# Sourced by the screenshot scripts: where the tree and the game are, a scratch folder that goes
# when the script ends, the small PNG tools built into it, and the game run under Xvfb.
#   QUARNEL_BIN   the game to run (default build/release/quarnel)
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin="${QUARNEL_BIN:-$here/build/release/quarnel}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# png_tool NAME...: builds tools/NAME.cpp into $work/NAME.
png_tool() {
  local name
  for name in "$@"; do g++ -O2 -std=c++17 "$here/tools/$name.cpp" -o "$work/$name" -lstb; done
}

# play SIZE SEED ARGS...: runs $work/shots.script in a window of SIZE on a fresh profile, with
# the extra game arguments; its output goes to $work/log, which is shown when the run fails
# (and the calling script stops there).
play() {
  local size="$1" seed="$2"
  shift 2
  rm -f "$work"/profile.json*
  xvfb-run -a -s "-screen 0 ${size}x24" "$bin" --content "$here/content" --profile "$work/profile.json" \
    --resolution "$size" --windowed --seed "$seed" "$@" --script "$work/shots.script" >"$work/log" 2>&1 ||
    { cat "$work/log" >&2; exit 1; }
}

# shoot SIZE FACTOR SEED ARGS... < SCRIPT: plays the script read from stdin in English, and
# shrinks every $work/raw_NAME.png it took by FACTOR into $out/NAME.png.
shoot() {
  local size="$1" factor="$2" seed="$3" f
  shift 3
  cat >"$work/shots.script"
  play "$size" "$seed" --lang en "$@"
  for f in "$work"/raw_*.png; do
    "$work/shrink_png" "$f" "$out/$(basename "${f#"$work"/raw_}")" "$factor"
    rm -f "$f"
  done
}
