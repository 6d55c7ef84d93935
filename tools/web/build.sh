#!/usr/bin/env bash
# `./quarnel web`: the browser version into build/web/ (page, script, WebAssembly, preloaded
# content and font). The platform libraries come from tools/web/deps.sh, built once.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
# Emscripten's optimizer needs Debian's node-acorn, which a node from elsewhere does not see.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
export EMCC_SKIP_SANITY_CHECK=1
# Emscripten's own parallel steps follow the build's job count.
export EMCC_CORES="${EMCC_CORES:-${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}}"
"$root/tools/web/deps.sh"
obj="$root/build/web-obj"
out="$root/build/web"
profiling=OFF
# QUARNEL_WEB_PROFILING=1: the same optimised build, keeping the WebAssembly's function names
# for a CPU profile (tools/web/main_thread.js --profile), in folders of its own.
if [ "${QUARNEL_WEB_PROFILING:-0}" = 1 ]; then
  obj="$root/build/web-profiling-obj"
  out="$root/build/web-profiling"
  profiling=ON
fi
mkdir -p "$out"
if [ ! -f "$obj/build.ninja" ]; then
  emcmake cmake -S "$root" -B "$obj" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUARNEL_WEB_PROFILING=$profiling \
    -DQUARNEL_WEB_DEPS="$root/build/web-deps" -DQUARNEL_WEB_OUT="$out" >"$root/build/web-configure.log" 2>&1 ||
    { cat "$root/build/web-configure.log" >&2; exit 1; }
fi
cmake --build "$obj"
python3 "$root/tools/web/page.py" "$root/tools/web" "$out"
echo "quarnel web: built $out (serve it with ./quarnel web --serve)"
