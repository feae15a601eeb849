# Sourced by ./play and ./test: the one list of Debian packages the project needs, and the
# check that installs the missing ones. Setup output goes to stderr so that a run's trace on
# stdout stays clean (./play --headless --script ... > trace).

# Everything the game itself needs to build and run; the engine libraries are listed even
# before the code uses them, so that adding a subsystem needs no script change.
SHOOTER_BUILD_PACKAGES=(
  build-essential cmake pkg-config git
  nlohmann-json3-dev libcli11-dev
  libbullet-dev librecast-dev
  libsdl2-dev libsdl2-mixer-dev libepoxy-dev libstb-dev fonts-dejavu-core
  libvorbis-dev
)
# Only ./test needs these.
# clang and its runtime (libFuzzer, sanitizers) build the fuzz preset (tools/fuzz.sh); clang-format
# checks the house style (format.clang_format).
# xvfb, xauth and Mesa's software OpenGL run the window's smoke test on a virtual display;
# xdotool gives that display a person's pointer and keys.
SHOOTER_TEST_PACKAGES=(libgtest-dev libgmock-dev googletest libbenchmark-dev clang libclang-rt-14-dev clang-format
  xvfb xauth libgl1-mesa-dri xdotool)

# Prints the packages among "$@" that are not installed, one a line.
shooter_missing_packages() {
  local pkg
  for pkg in "$@"; do
    # One status line per installed architecture; any fully installed one will do.
    dpkg-query -W -f='${Status}\n' "$pkg" 2>/dev/null | grep -qx 'install ok installed' \
      || printf '%s\n' "$pkg"
  done
}

# Makes sure every package in "$@" is installed: silent when they are, apt-get as root,
# otherwise the command to run and exit 1.
shooter_ensure_packages() {
  if ! command -v dpkg-query >/dev/null 2>&1; then
    echo "note: not a Debian system; make sure these (or their equivalents) are installed:" >&2
    echo "  $*" >&2
    return 0
  fi
  local missing
  mapfile -t missing < <(shooter_missing_packages "$@")
  ((${#missing[@]} == 0)) && return 0

  if ((EUID != 0)); then
    echo "These packages are missing: ${missing[*]}" >&2
    echo "Install them with:" >&2
    echo "  sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi

  echo "Installing missing packages: ${missing[*]}" >&2
  # No prompts (CI has no stdin) and no reading from ours: a script may arrive on it.
  {
    DEBIAN_FRONTEND=noninteractive apt-get update -q &&
      DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
  } </dev/null >&2 || { echo "apt-get failed" >&2; exit 1; }

  mapfile -t missing < <(shooter_missing_packages "$@")
  if ((${#missing[@]} != 0)); then
    echo "Still missing after apt-get: ${missing[*]}" >&2
    exit 1
  fi
}

# Configures the repo at ROOT with its CMake preset PRESET (CMakePresets.json holds the build
# folder and the flags); the configure log is shown only when it fails, to keep repeated runs quiet.
shooter_configure() {
  local root=$1 preset=$2
  local log="$root/build/$preset-configure.log"
  mkdir -p "$root/build"
  if ! cmake -S "$root" --preset "$preset" </dev/null >"$log" 2>&1; then
    cat "$log" >&2
    echo "cmake configure failed (log: $log)" >&2
    exit 1
  fi
}

# Builds the preset PRESET of the repo at ROOT on all cores; further arguments go to the build
# (--target NAME). "Built target" lines are dropped so that a build with nothing to do prints
# nothing; compiler output and errors pass. Output goes to stderr (see above).
shooter_build() {
  local root=$1 preset=$2
  shift 2
  # Build presets are read from the current folder; the subshell keeps the caller's.
  (cd "$root" && cmake --build --preset "$preset" -j"$(nproc)" "$@") </dev/null 2>&1 |
    { grep -v -E '^\[ *[0-9]+%\] Built target ' || true; } >&2
}
