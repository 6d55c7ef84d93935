#!/usr/bin/env bash
# Builds the platform libraries of the browser version once, from Debian's own source packages,
# into build/web-deps/ (kept between builds; a library is rebuilt only when its stamp is missing):
#   SDL2 and Bullet from `apt-get source`, Recast/Detour from `apt-get source recastnavigation`
#   or else from $QUARNEL_RECAST_SOURCE (default: ../shared/third_party/recastnavigation).
# apt runs with a private source list and state folder, so the machine's own apt setup is never
# touched. Writes build/web-deps/deps.cmake for the game's configure step.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
deps="$root/build/web-deps"
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
mkdir -p "$deps/src" "$deps/apt/lists/partial" "$deps/apt/cache/archives/partial" "$deps/apt/parts"

apt_private() {
  apt-get -o Dir::Etc::SourceList="$deps/apt/sources.list" -o Dir::Etc::SourceParts="$deps/apt/parts" \
    -o Dir::State::Lists="$deps/apt/lists" -o Dir::Cache="$deps/apt/cache" "$@"
}

# A deb-src line for every suite the machine's own apt list names for the Debian archive.
write_source_list() {
  local out="$deps/apt/sources.list" suites
  [ -f "$out" ] && return 0
  suites="$(grep -hE '^(Suites:|deb )' /etc/apt/sources.list /etc/apt/sources.list.d/*.sources \
              /etc/apt/sources.list.d/*.list 2>/dev/null | grep -v security |
            sed -E 's/^Suites:\s*//; s/^deb\s+(\[[^]]*\]\s+)?\S+\s+(\S+).*/\2/' | tr ' ' '\n' |
            grep -E '^[a-z]+(-updates)?$' | sort -u | tr '\n' ' ')"
  [ -n "$suites" ] || suites="bookworm"
  : >"$out.tmp"
  for s in $suites; do echo "deb-src http://deb.debian.org/debian $s main" >>"$out.tmp"; done
  mv "$out.tmp" "$out"
}

fetched=0
fetch_source() {  # fetch_source PACKAGE -> prints the unpacked folder
  local pkg="$1" dir
  dir="$(find "$deps/src" -maxdepth 1 -type d -name "$pkg-*" | head -n1)"
  if [ -z "$dir" ]; then
    write_source_list
    if [ "$fetched" = 0 ]; then apt_private update -qq >&2; fetched=1; fi
    (cd "$deps/src" && apt_private source -qq "$pkg" >&2) || return 1
    dir="$(find "$deps/src" -maxdepth 1 -type d -name "$pkg-*" | head -n1)"
  fi
  [ -n "$dir" ] && echo "$dir"
}

emcmake_build() {  # emcmake_build NAME SOURCE [cmake args...] -- TARGETS...
  local name="$1" src="$2"; shift 2
  local args=() targets=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do args+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  targets=("$@")
  local b="$deps/$name-build"
  emcmake cmake -S "$src" -B "$b" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$deps/prefix" "${args[@]}" >"$deps/$name-configure.log" 2>&1 ||
    { cat "$deps/$name-configure.log" >&2; return 1; }
  if [ ${#targets[@]} -gt 0 ]; then
    cmake --build "$b" -j "$jobs" --target "${targets[@]}"
  else
    cmake --build "$b" -j "$jobs" --target install
  fi
}

# ---- SDL2: the subsystems the game uses (video, events, joysticks and game controllers, timers,
# files and the preferences folder); sound goes through OpenAL, so SDL's audio stays out.
# Its configure step is some two hundred emcc try-compiles. Their results for this compiler,
# source and option list are kept in tools/web/sdl2-checks.cmake and handed to cmake up front;
# when any of the three differs, the checks run and build/web-deps/sdl2-checks.cmake gets the
# new results (copy it to tools/web/ to keep them).
sdl_options=(-DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON
  -DSDL_THREADS=OFF -DSDL_PTHREADS=OFF -DSDL_AUDIO=OFF -DSDL_RENDER=OFF -DSDL_HAPTIC=OFF
  -DSDL_HIDAPI=OFF -DSDL_POWER=OFF -DSDL_SENSOR=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF -DSDL_CCACHE=OFF)
if [ ! -f "$deps/sdl2.done" ]; then
  sdl="$(fetch_source libsdl2)" || { echo "quarnel web: cannot get the libsdl2 source package" >&2; exit 1; }
  checks_key="$(emcc --version | head -n1) | $(basename "$sdl") | ${sdl_options[*]}"
  kept="$root/tools/web/sdl2-checks.cmake"
  seed=()
  if [ -f "$kept" ] && grep -qxF "# for: $checks_key" "$kept"; then seed=(-C "$kept"); fi
  rm -rf "$deps/sdl2-build"
  emcmake_build sdl2 "$sdl" "${seed[@]}" "${sdl_options[@]}"
  if [ ${#seed[@]} -eq 0 ]; then
    { echo "# SDL2's configure-check results for the browser build (written by tools/web/deps.sh)."
      echo "# for: $checks_key"
      sed -nE 's/^((HAVE|LIBC)_[A-Za-z0-9_]+|STDC_HEADERS):INTERNAL=(.*)$/set(\1 "\3" CACHE INTERNAL "")/p' \
        "$deps/sdl2-build/CMakeCache.txt"
    } >"$deps/sdl2-checks.cmake"
    echo "quarnel web: SDL2's configure checks ran; their results are in $deps/sdl2-checks.cmake" >&2
  fi
  touch "$deps/sdl2.done"
fi

# ---- Bullet: only the collision libraries the game links
if [ ! -f "$deps/bullet.done" ]; then
  bullet="$(fetch_source bullet)" || { echo "quarnel web: cannot get the bullet source package" >&2; exit 1; }
  emcmake_build bullet "$bullet" -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF \
    -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF -DBUILD_SHARED_LIBS=OFF \
    -DINSTALL_LIBS=OFF -DUSE_GLUT=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF -- BulletCollision LinearMath
  echo "$bullet" >"$deps/bullet.done"
fi

# ---- Recast/Detour
if [ ! -f "$deps/recast.done" ]; then
  recast="$(fetch_source recastnavigation 2>/dev/null)" || recast=""
  if [ -z "$recast" ]; then
    recast="${QUARNEL_RECAST_SOURCE:-$root/../shared/third_party/recastnavigation}"
    [ -f "$recast/Recast/Include/Recast.h" ] || {
      echo "quarnel web: no recastnavigation source package and no Recast source at $recast (set QUARNEL_RECAST_SOURCE)" >&2
      exit 1; }
  fi
  recast="$(cd "$recast" && pwd)"
  emcmake_build recast "$recast" -DRECASTNAVIGATION_DEMO=OFF -DRECASTNAVIGATION_TESTS=OFF \
    -DRECASTNAVIGATION_EXAMPLES=OFF -DBUILD_SHARED_LIBS=OFF -- Recast Detour
  echo "$recast" >"$deps/recast.done"
fi

# Header-only libraries as on the desktop: the Debian packages' own headers, seen through links
# so the browser build never puts the whole system include folder on its path.
mkdir -p "$deps/headers"
for h in nlohmann glm stb; do ln -sfn "/usr/include/$h" "$deps/headers/$h"; done

bullet="$(cat "$deps/bullet.done")"
recast="$(cat "$deps/recast.done")"
cat >"$deps/deps.cmake" <<CMAKE
set(WEB_SDL2_PREFIX "$deps/prefix")
set(WEB_BULLET_INCLUDE "$bullet/src")
set(WEB_BULLET_LIBS "$(find "$deps/bullet-build" -name libBulletCollision.a | head -n1);$(find "$deps/bullet-build" -name libLinearMath.a | head -n1)")
set(WEB_RECAST_INCLUDE "$recast/Recast/Include;$recast/Detour/Include")
set(WEB_RECAST_LIBS "$(find "$deps/recast-build" -name libDetour.a | head -n1);$(find "$deps/recast-build" -name libRecast.a | head -n1)")
set(WEB_HEADERS "$deps/headers;$deps/headers/stb")
CMAKE
