#!/usr/bin/env bash
# Fuzz campaigns on demand, with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, in build/fuzz (the test build never needs clang).
#   scripts/fuzz.sh build                    configure and build every fuzz target
#   scripts/fuzz.sh run SECONDS [TARGET...]  run targets side by side for SECONDS each
#   scripts/fuzz.sh smoke SECONDS            build, run every target for SECONDS from a fresh
#                                            corpus in build/fuzz/smoke, fail on any finding
#   scripts/fuzz.sh seeds                    rewrite the seed corpora from the test-side writers
# FUZZ_JOBS (default 5, for smoke the core count) caps how many targets run at once. A
# fault leaves its input in build/fuzz/artifacts/<target>/; once fixed, copy it to
# fuzz/corpus/<target>/regression/, which ctest replays in the test build.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/fuzz"
targets=(zor_analysis decompress_zlib decompress_vlc decompress_vli2 transformator_blob transformator_text
         calibrator_ami calibration_sqlite)

configure_and_build() {  # [cmake target...]
  "$root/scripts/install-deps.sh" --fuzz
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIVO_FUZZ_CONFIG=ON \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
  local only=()
  if [ $# -gt 0 ]; then only=(--target "$@"); fi
  cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-4}" "${only[@]}"
}

run_one() {  # target seconds out: work, artifacts and logs go under out
  local t="$1" seconds="$2" out="$3" corpus="$root/fuzz/corpus/$1"
  mkdir -p "$out/work/$t" "$out/artifacts/$t" "$out/logs"
  # The file-reading targets write every input (and a cache) to disk: memory is faster.
  if [ -z "${TMPDIR:-}" ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
  local dict=()
  if [ -f "$root/fuzz/dictionaries/$t.dict" ]; then dict=(-dict="$root/fuzz/dictionaries/$t.dict"); fi
  local status=0
  # On a busy machine (several targets side by side) the m/z transforms' parallel regions
  # wait for threads that get no core, even in teams of two, past the 1 s limit: one
  # thread takes their serial path.
  # A smaller quarantine of freed memory keeps long campaigns of the file-reading targets
  # clear of the 512 MB limit, which they otherwise near in half an hour.
  OMP_NUM_THREADS="${OMP_NUM_THREADS:-1}" \
  ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1:quarantine_size_mb=64}" \
  UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}" \
  "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=1 -rss_limit_mb=512 -malloc_limit_mb=512 \
      -print_final_stats=1 -artifact_prefix="$out/artifacts/$t/" "${dict[@]}" \
      "$out/work/$t" "$corpus/seeds" "$corpus/regression" >"$out/logs/$t.log" 2>&1 || status=$?
  echo "$status" >"$out/logs/$t.status"
  local done_line
  done_line="$(grep -E '^#[0-9]+.*(DONE|cov:)' "$out/logs/$t.log" | tail -1 || true)"
  echo "$t: ${done_line:-no stats} ; artifacts: $(ls "$out/artifacts/$t" | wc -l)"
}

run_all() {  # seconds out jobs target...
  local seconds="$1" out="$2" jobs="$3"
  shift 3
  export -f run_one
  export root build
  printf '%s\n' "$@" | xargs -P "$jobs" -I{} bash -c "run_one {} $seconds '$out'"
}

case "${1:-}" in
  build) configure_and_build ;;
  run)
    seconds="${2:?seconds}"
    shift 2
    if [ $# -gt 0 ]; then targets=("$@"); fi
    [ -x "$build/fuzz/fuzz_${targets[0]}" ] || configure_and_build
    run_all "$seconds" "$build" "${FUZZ_JOBS:-5}" "${targets[@]}"
    ;;
  smoke)
    seconds="${2:?seconds}"
    out="$build/smoke"
    configure_and_build "${targets[@]/#/fuzz_}"
    rm -rf "$out"
    run_all "$seconds" "$out" "${FUZZ_JOBS:-$(nproc)}" "${targets[@]}"
    failed=0
    for t in "${targets[@]}"; do
      status="$(cat "$out/logs/$t.status" 2>/dev/null || echo missing)"
      found="$(ls "$out/artifacts/$t" 2>/dev/null | tr '\n' ' ')"
      if [ "$status" != 0 ] || [ -n "$found" ]; then
        failed=1
        echo "fuzz smoke FAILED: $t (exit status $status; artifacts: ${found:-none}); last lines of $out/logs/$t.log:"
        tail -n 40 "$out/logs/$t.log" 2>/dev/null || true
      fi
    done
    [ "$failed" = 0 ] || exit 1
    echo "fuzz smoke passed: ${#targets[@]} targets, ${seconds} s each"
    ;;
  seeds)
    [ -x "$build/fuzz/fuzz_make_seeds" ] || configure_and_build
    for t in "${targets[@]}"; do rm -rf "$root/fuzz/corpus/$t/seeds"; done
    "$build/fuzz/fuzz_make_seeds" "$root/fuzz/corpus"
    ;;
  *) sed -n '2,12p' "$0"; exit 2 ;;
esac
