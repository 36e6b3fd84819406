#!/usr/bin/env bash
# Fuzz campaigns on demand, with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, in build/fuzz (the test build never needs clang).
#   scripts/fuzz.sh build                    configure and build every fuzz target
#   scripts/fuzz.sh run SECONDS [TARGET...]  run targets side by side for SECONDS each
#   scripts/fuzz.sh seeds                    rewrite the seed corpora from the test-side writers
# FUZZ_JOBS (default 5) caps how many targets run at once. A fault leaves its input in
# build/fuzz/artifacts/<target>/; once fixed, copy it to fuzz/corpus/<target>/regression/,
# which ctest replays in the test build.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/fuzz"
targets=(zor_analysis decompress_zlib decompress_vlc decompress_vli2 transformator_blob transformator_text
         calibrator_ami)

configure_and_build() {
  "$root/scripts/install-deps.sh" --fuzz
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIVO_FUZZ_CONFIG=ON \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
  cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-4}"
}

run_one() {  # target seconds
  local t="$1" seconds="$2" corpus="$root/fuzz/corpus/$1"
  mkdir -p "$build/work/$t" "$build/artifacts/$t" "$build/logs"
  # The file-reading targets write every input (and a cache) to disk: memory is faster.
  if [ -z "${TMPDIR:-}" ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
  local dict=()
  if [ -f "$root/fuzz/dictionaries/$t.dict" ]; then dict=(-dict="$root/fuzz/dictionaries/$t.dict"); fi
  ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}" \
  UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}" \
  "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=1 -rss_limit_mb=512 -malloc_limit_mb=512 \
      -print_final_stats=1 -artifact_prefix="$build/artifacts/$t/" "${dict[@]}" \
      "$build/work/$t" "$corpus/seeds" "$corpus/regression" >"$build/logs/$t.log" 2>&1 || true
  local done_line
  done_line="$(grep -E '^#[0-9]+.*(DONE|cov:)' "$build/logs/$t.log" | tail -1 || true)"
  echo "$t: ${done_line:-no stats} ; artifacts: $(ls "$build/artifacts/$t" | wc -l)"
}

case "${1:-}" in
  build) configure_and_build ;;
  run)
    seconds="${2:?seconds}"
    shift 2
    if [ $# -gt 0 ]; then targets=("$@"); fi
    [ -x "$build/fuzz/fuzz_${targets[0]}" ] || configure_and_build
    export -f run_one
    export root build
    printf '%s\n' "${targets[@]}" | xargs -P "${FUZZ_JOBS:-5}" -I{} bash -c "run_one {} $seconds"
    ;;
  seeds)
    [ -x "$build/fuzz/fuzz_make_seeds" ] || configure_and_build
    for t in "${targets[@]}"; do rm -rf "$root/fuzz/corpus/$t/seeds"; done
    "$build/fuzz/fuzz_make_seeds" "$root/fuzz/corpus"
    ;;
  *) sed -n '2,10p' "$0"; exit 2 ;;
esac
