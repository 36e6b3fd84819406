#!/usr/bin/env bash
# Builds the test configuration (warnings as errors, AddressSanitizer and
# UndefinedBehaviorSanitizer) into build/test and runs the whole suite, which
# includes the replay of the fuzz targets' seed and regression corpora; then
# builds the fuzz configuration and runs every fuzz target for a short smoke time
# (MIVO_SKIP_FUZZ_SMOKE=1 leaves that out, and says so). Between the two, the
# threaded parts run under ThreadSanitizer (scripts/tsan.sh, in build/tsan).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build/test" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMIVO_TEST_CONFIG=ON
cmake --build "$root/build/test"
jobs="$(nproc)"
(
  export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}"
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
  ctest --test-dir "$root/build/test" --output-on-failure -j "$jobs" --timeout 600
)

tsan_start="$(date +%s)"
"$root/scripts/tsan.sh"
echo "ThreadSanitizer run took $(( $(date +%s) - tsan_start )) s"

if [ "${MIVO_SKIP_FUZZ_SMOKE:-}" = 1 ]; then
  echo "fuzz smoke SKIPPED (MIVO_SKIP_FUZZ_SMOKE=1)"
  exit 0
fi
smoke_start="$(date +%s)"
CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$jobs}" "$root/scripts/fuzz.sh" smoke 15
echo "fuzz smoke took $(( $(date +%s) - smoke_start )) s"
