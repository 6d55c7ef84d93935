#!/usr/bin/env bash
# Plays the recorded runs headless and compares what they print with what was recorded, so a
# change meant to keep the game as it is (a restructuring, a move) shows every step at which a
# run now differs.
#   tests/recorded/compare_runs.sh QUARNEL_BINARY [RUN...]            compare (all runs by default)
#   tests/recorded/compare_runs.sh --record QUARNEL_BINARY [RUN...]   record them anew
# A run is NAME.script here, played with the seed its first line names ("# seed N", default 3)
# and the start date a "# date" line among its first three names, on a fresh profile; its recording is NAME.expected. Exit status 1 when any run differs.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
record=0
if [ "${1:-}" = "--record" ]; then record=1; shift; fi
bin="${1:?usage: compare_runs.sh [--record] QUARNEL_BINARY [RUN...]}"
shift
runs=("$@")
if [ ${#runs[@]} -eq 0 ]; then
  for s in "$here"/*.script; do runs+=("$(basename "$s" .script)"); done
fi
content="$here/../../content"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
failed=0
for run in "${runs[@]}"; do
  script="$here/$run.script"
  seed=3
  if head -1 "$script" | grep -qE '^# seed [0-9]+'; then seed="$(head -1 "$script" | sed -E 's/^# seed ([0-9]+).*/\1/')"; fi
  # "# date YYYY-MM-DD HH:MM:SS" among the first lines: the clock the game starts at (the game
  # never moves its missions back past a day they have seen, so a run pins its dates from there).
  date=()
  d="$(head -3 "$script" | sed -nE 's/^# date ([0-9-]+ [0-9:]+).*/\1/p' | head -1)"
  [ -n "$d" ] && date=(--date "$d")
  out="$tmp/$run.out"
  "$bin" --headless --seed "$seed" "${date[@]}" --lang en --content "$content" --profile "$tmp/$run.profile.json" \
    --script "$script" > "$out" 2> "$tmp/$run.err"
  status=$?
  echo "{\"status\": $status}" >> "$out"
  if [ $record -eq 1 ]; then
    cp "$out" "$here/$run.expected"
    echo "recorded $run ($(wc -l < "$out") lines, status $status)"
  elif ! diff -u "$here/$run.expected" "$out" > "$tmp/$run.diff"; then
    echo "$run differs from its recording:"
    head -40 "$tmp/$run.diff"
    failed=1
  else
    echo "$run: as recorded ($(wc -l < "$out") lines)"
  fi
done
exit $failed
