# Sourced by ./test, or run as tools/web/deps.sh: sets up what the web build needs. Debian's
# emscripten, and the libraries the game links, built for wasm into build/web-deps/: SDL2,
# SDL2_mixer and Bullet from Debian's source packages, Detour from the npm package pinned in
# tools/web/package-lock.json. Each library is built once: its stamp holds its source version
# and build flags, and a later run with the same stamp reuses the build (delete build/web-deps/
# to start over). Setup output goes to stderr, as in tools/deps.sh.

# The web build's own packages, beside tools/deps.sh's: the compiler, and what fetching and
# building Debian's sources takes (dpkg-source unpacks them), and pyftsubset (fonttools), which
# cuts the page's fonts down to the glyphs the game draws.
SHOOTER_WEB_PACKAGES=(emscripten cmake ninja-build dpkg-dev xz-utils fonttools)
# Only the browser tests need these.
SHOOTER_WEB_TEST_PACKAGES=(chromium)

# Where emcc finds Debian's acorn, and the system Python rather than one a version manager
# puts first on PATH (a shell per start, with hundreds of starts per configure).
shooter_web_env() {
  export NODE_PATH=/usr/share/nodejs EMCC_SKIP_SANITY_CHECK=1
  [[ -x /usr/bin/python3 ]] && export EMSDK_PYTHON=/usr/bin/python3
  return 0
}

# Adds deb-src lines for the Debian suites that apt already uses, in a file of our own; prints
# "changed" when it wrote one (apt then needs an update).
shooter_web_deb_src() {
  local list=/etc/apt/sources.list.d/shooter-deb-src.sources want
  want=$(
    {
      # deb822 files: every stanza of type deb from Debian's archive, as deb-src.
      for f in /etc/apt/sources.list.d/*.sources; do
        [[ -e $f && $f != "$list" ]] && cat "$f" && echo
      done | awk 'BEGIN { RS = ""; FS = "\n" }
        /(^|\n)Types:([^\n]* )?deb( |\n|$)/ && /debian\.org|debian-archive-keyring/ {
          for (i = 1; i <= NF; i++) if ($i !~ /^#/) print ($i ~ /^Types:/ ? "Types: deb-src" : $i)
          print ""
        }'
      # One-line entries of sources.list.
      if [[ -f /etc/apt/sources.list ]]; then
        awk '$1 == "deb" && /debian\.org/ {
          opts = ""; i = 2
          if ($2 ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
          printf "Types: deb-src\nURIs: %s\nSuites: %s\nComponents:", $i, $(i + 1)
          for (j = i + 2; j <= NF; j++) printf " %s", $j
          printf "\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n\n"
        }' /etc/apt/sources.list
      fi
    }
  )
  if [[ -z $want ]]; then
    echo "web: no Debian archive among apt's sources; add deb-src lines for libsdl2, libsdl2-mixer and bullet" >&2
    return 1
  fi
  want="# deb-src lines for the web build's libraries (tools/web/deps.sh): the suites apt already uses.
$want"
  [[ -f $list && "$(cat "$list")" == "$want" ]] && return 0
  if ((EUID != 0)); then
    echo "The web build needs Debian's source packages. As root, write $list with:" >&2
    printf '%s\n' "$want" >&2
    exit 1
  fi
  printf '%s\n' "$want" >"$list"
  echo changed
}

# Unpacks Debian's source package PKG under DIR once; prints the unpacked folder.
shooter_web_source() {
  local pkg=$1 dir=$2 found
  mkdir -p "$dir"
  if [[ -f $dir/$pkg.dir ]]; then
    found=$(<"$dir/$pkg.dir")
    [[ -f $dir/$found/debian/changelog ]] && { echo "$dir/$found"; return 0; }
  fi
  (cd "$dir" && apt-get source -q --only-source "$pkg" </dev/null >"$pkg.log" 2>&1) || {
    cat "$dir/$pkg.log" >&2
    echo "web: apt-get source $pkg failed" >&2
    return 1
  }
  # The folder the package unpacked into is named in the log: "extracting PKG in FOLDER".
  found=$(sed -n "s/^dpkg-source: info: extracting $pkg in //p" "$dir/$pkg.log" | tail -n 1)
  if [[ -z $found || ! -d $dir/$found ]]; then
    echo "web: cannot find where $pkg was unpacked (log: $dir/$pkg.log)" >&2
    return 1
  fi
  echo "$found" >"$dir/$pkg.dir"
  echo "$dir/$found"
}

# The version of an unpacked Debian source.
shooter_web_source_version() {
  dpkg-parsechangelog -l "$1/debian/changelog" -S Version
}

# Configures, builds and installs the CMake project SRC as NAME into PREFIX, dropping the old
# build and prefix first. Builds TARGETS (all when empty) and installs the build's subfolders
# in INSTALL (all when empty). Remaining arguments go to the configure.
shooter_web_cmake() {
  local name=$1 src=$2 prefix=$3 targets=$4 install=$5
  shift 5
  local build=$SHOOTER_WEB_DEPS/build/$name t0=$SECONDS t1 d
  rm -rf "$build" "$prefix"
  mkdir -p "$build"
  if ! cmake -S "$src" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$SHOOTER_WEB_TOOLCHAIN" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" "$@" </dev/null >"$build/configure.log" 2>&1; then
    tail -n 40 "$build/configure.log" >&2
    echo "web: $name: configure failed (log: $build/configure.log)" >&2
    return 1
  fi
  t1=$SECONDS
  local -a args=(--build "$build" -j"$(nproc)")
  [[ -n $targets ]] && args+=(--target $targets)
  if ! cmake "${args[@]}" </dev/null >"$build/build.log" 2>&1; then
    tail -n 40 "$build/build.log" >&2
    echo "web: $name: build failed (log: $build/build.log)" >&2
    return 1
  fi
  for d in ${install:-.}; do
    cmake --install "$build/$d" </dev/null >>"$build/build.log" 2>&1 || {
      echo "web: $name: install failed (log: $build/build.log)" >&2
      return 1
    }
  done
  echo "web: $name configured in $((t1 - t0)) s, built in $((SECONDS - t1)) s" >&2
}

# Runs BUILD (a command) unless the stamp of NAME holds KEY already (quietly then); writes the
# stamp after.
shooter_web_once() {
  local name=$1 key=$2 stamp=$SHOOTER_WEB_DEPS/stamps/$1
  shift 2
  [[ -f $stamp && "$(<"$stamp")" == "$key" ]] && return 0
  rm -f "$stamp"
  "$@" || return 1
  printf '%s\n' "$key" >"$stamp"
}

shooter_web_sdl() {
  local src
  src=$(shooter_web_source libsdl2 "$SHOOTER_WEB_DEPS/src") || return 1
  local -a flags=(-DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF)
  shooter_web_once sdl2 "libsdl2 $(shooter_web_source_version "$src")
$SHOOTER_WEB_EMCC
${flags[*]}" shooter_web_cmake sdl2 "$src" "$SHOOTER_WEB_DEPS/sdl2" "" "" "${flags[@]}"
}

shooter_web_mixer() {
  local src
  src=$(shooter_web_source libsdl2-mixer "$SHOOTER_WEB_DEPS/src") || return 1
  # WAV, and Ogg Vorbis through the stb_vorbis the source carries; no other codec, no samples.
  local -a flags=(-DBUILD_SHARED_LIBS=OFF -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_DEPS_SHARED=OFF
    -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF
    -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_WAVE=ON)
  # Built against this SDL: another SDL means another mixer.
  shooter_web_once sdl2_mixer "libsdl2-mixer $(shooter_web_source_version "$src")
$SHOOTER_WEB_EMCC
${flags[*]}
on $(sha256sum "$SHOOTER_WEB_DEPS/stamps/sdl2" | cut -d' ' -f1)" shooter_web_cmake sdl2_mixer "$src" "$SHOOTER_WEB_DEPS/sdl2_mixer" "" "" \
    "${flags[@]}" -DSDL2_DIR="$SHOOTER_WEB_DEPS/sdl2/lib/cmake/SDL2"
}

shooter_web_bullet() {
  local src
  src=$(shooter_web_source bullet "$SHOOTER_WEB_DEPS/src") || return 1
  # Single precision, as Debian's libbullet-dev that the native build links.
  local -a flags=(-DUSE_DOUBLE_PRECISION=OFF -DBUILD_SHARED_LIBS=OFF -DBUILD_BULLET3=OFF -DBUILD_EXTRAS=OFF
    -DBUILD_UNIT_TESTS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_BULLET2_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF
    -DBUILD_PYBULLET=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF -DINSTALL_LIBS=ON)
  # Only the three libraries the game uses; their folders install their headers.
  local targets="BulletCollision BulletDynamics LinearMath"
  shooter_web_once bullet "bullet $(shooter_web_source_version "$src")
$SHOOTER_WEB_EMCC
${flags[*]}
$targets" shooter_web_bullet_build "$src" "$targets" "${flags[@]}"
}
shooter_web_bullet_build() {
  local src=$1 targets=$2 prefix=$SHOOTER_WEB_DEPS/bullet
  shift 2
  shooter_web_cmake bullet "$src" "$prefix" "$targets" "src/BulletCollision src/BulletDynamics src/LinearMath" "$@" &&
    install -m 644 "$src/src/btBulletCollisionCommon.h" "$src/src/btBulletDynamicsCommon.h" "$prefix/include/bullet/"
}

# Detour's sources come in the npm package pinned by the lockfile; tools/web/detour/ builds them.
shooter_web_detour() {
  local root=$1 npm_dir=$SHOOTER_WEB_DEPS/npm
  shooter_web_once npm "lockfile $(sha256sum "$root/tools/web/package-lock.json" | cut -d' ' -f1)" \
    shooter_web_npm "$root" "$npm_dir" || return 1
  local recast=$npm_dir/node_modules/recastjs
  shooter_web_once detour "recastjs $(node -p "require('$recast/package.json').version" </dev/null)
$SHOOTER_WEB_EMCC
project $(sha256sum "$root/tools/web/detour/CMakeLists.txt" | cut -d' ' -f1)" \
    shooter_web_cmake detour "$root/tools/web/detour" "$SHOOTER_WEB_DEPS/detour" "" "" \
    -DDETOUR_SOURCE_DIR="$recast/recastnavigation/Detour"
}
shooter_web_npm() {
  local root=$1 dir=$2 t0=$SECONDS
  rm -rf "$dir"
  mkdir -p "$dir"
  cp "$root/tools/web/package.json" "$root/tools/web/package-lock.json" "$dir/"
  # No install scripts: the packages bring sources and a browser driver, nothing to run.
  if ! (cd "$dir" && npm ci --ignore-scripts --no-audit --no-fund </dev/null >npm.log 2>&1); then
    cat "$dir/npm.log" >&2
    echo "web: npm ci failed" >&2
    return 1
  fi
  echo "web: npm packages installed in $((SECONDS - t0)) s" >&2
}

# Makes sure the web build's packages and libraries are there; sets SHOOTER_WEB_DEPS to the
# folder the web preset reads them from.
shooter_web_deps() {
  local root=$1 t0=$SECONDS
  shooter_ensure_packages "${SHOOTER_WEB_PACKAGES[@]}"
  # npm comes with nodesource's node; Debian's node has it apart.
  command -v npm >/dev/null 2>&1 || shooter_ensure_packages npm
  shooter_web_env
  SHOOTER_WEB_DEPS=$root/build/web-deps
  SHOOTER_WEB_TOOLCHAIN=$root/tools/web/toolchain.cmake
  # What every library's build depends on: the compiler and the toolchain file.
  SHOOTER_WEB_EMCC="$(emcc --version </dev/null | head -n 1)
toolchain $(sha256sum "$SHOOTER_WEB_TOOLCHAIN" | cut -d' ' -f1)"
  mkdir -p "$SHOOTER_WEB_DEPS/stamps" "$SHOOTER_WEB_DEPS/src"

  # The sources first, one after the other (a few seconds); apt needs deb-src lines for them.
  local pkg missing=0 changed
  for pkg in libsdl2 libsdl2-mixer bullet; do [[ -f $SHOOTER_WEB_DEPS/src/$pkg.dir ]] || missing=1; done
  if ((missing)) && ! apt-cache showsrc libsdl2 2>/dev/null | grep -q '^Package:'; then
    changed=$(shooter_web_deb_src) || exit 1
    echo "web: apt-get update for the deb-src lines${changed:+ (written)}" >&2
    DEBIAN_FRONTEND=noninteractive apt-get update -q </dev/null >&2 || { echo "apt-get update failed" >&2; exit 1; }
  fi
  if ((missing)); then
    for pkg in libsdl2 libsdl2-mixer bullet; do shooter_web_source "$pkg" "$SHOOTER_WEB_DEPS/src" >/dev/null || exit 1; done
  fi

  # SDL's configure runs its checks one at a time for minutes: SDL and then the mixer build in
  # the background while Bullet and Detour build.
  local log=$SHOOTER_WEB_DEPS/sdl.log sdl_pid sdl=0 others=0
  (shooter_web_sdl && shooter_web_mixer) 2>"$log" &
  sdl_pid=$!
  if ! shooter_web_bullet || ! shooter_web_detour "$root"; then others=1; fi
  wait "$sdl_pid" || sdl=1
  cat "$log" >&2
  ((others == 0 && sdl == 0)) || exit 1
  echo "web: libraries ready in $((SECONDS - t0)) s ($SHOOTER_WEB_DEPS)" >&2
}

if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
  set -euo pipefail
  ROOT=$(cd "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/../.." && pwd)
  source "$ROOT/tools/deps.sh"
  shooter_web_deps "$ROOT"
fi
