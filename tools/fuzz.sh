#!/usr/bin/env bash
# Builds the "fuzz" preset (clang, libFuzzer, ASan+UBSan) and runs every target in fuzz/ for
# SECONDS each (default 30), one after another. Each target works on its own copy of the seed
# corpus under build/fuzz/corpus/, so what it finds is kept between runs but never committed.
# Exits non-zero when a target crashes, hangs or fails its checks; the input that did it is
# saved under build/fuzz/artifacts/ and the log under build/fuzz/logs/.
set -euo pipefail

ROOT=$(cd "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/.." && pwd)
SECONDS_EACH=${1:-30}
if ! [[ $SECONDS_EACH =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: tools/fuzz.sh [SECONDS]   (seconds per target, a whole number from 1)" >&2
  exit 2
fi
source "$ROOT/tools/deps.sh"
shooter_ensure_packages "${SHOOTER_BUILD_PACKAGES[@]}" "${SHOOTER_TEST_PACKAGES[@]}"

BUILD="$ROOT/build/fuzz"
TARGETS=(scene_loader prefs script)
mkdir -p "$BUILD/logs" "$BUILD/artifacts"
cd "$ROOT"
if ! { cmake --preset fuzz && cmake --build --preset fuzz -j"$(nproc)" --target "${TARGETS[@]/#/fuzz_}"; } \
  </dev/null >"$BUILD/logs/build.log" 2>&1; then
  tail -n 40 "$BUILD/logs/build.log" >&2
  echo "fuzz: build failed (log: $BUILD/logs/build.log)" >&2
  exit 1
fi

failed=0
for t in "${TARGETS[@]}"; do
  corpus="$BUILD/corpus/$t"
  log="$BUILD/logs/$t.log"
  mkdir -p "$corpus"
  cp "$ROOT/fuzz/corpus/$t/"* "$corpus/"
  dict=()
  [[ -f "$ROOT/fuzz/$t.dict" ]] && dict=(-dict="$ROOT/fuzz/$t.dict")
  # -timeout: one input running 10 s is a hang. -rss_limit_mb: libFuzzer's default, spelled out.
  set +e
  "$BUILD/fuzz/fuzz_$t" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$BUILD/artifacts/$t-" "${dict[@]}" "$corpus" \
    </dev/null >"$log" 2>&1
  status=$?
  set -e
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
  rate=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
  files=$(find "$corpus" -type f | wc -l)
  if ((status == 0)); then
    printf '%-13s ok     %10s runs  %7s exec/s  corpus %s files\n' "$t" "${runs:-?}" "${rate:-?}" "$files"
  else
    failed=1
    printf '%-13s FAILED (status %d) after %s runs; log: %s\n' "$t" "$status" "${runs:-?}" "$log"
    grep -E '^(==[0-9]+==ERROR|SUMMARY|.*runtime error|artifact_prefix|Test unit written)' "$log" | head -n 8 | sed 's/^/    /'
  fi
done
exit "$failed"
