#!/usr/bin/env bash
# Builds the ThreadSanitizer configuration into build/tsan and runs the tests of the
# threaded parts with OpenMP teams of one thread: the asynchronous sink and the logger
# registry, the storage handles of the C interface (also one handle shared by several
# threads and closed while they read), the cache life cycle, and the team decisions
# that several callers' batch conversions make at once. scripts/test.sh runs it after
# the suite.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/tsan"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMIVO_TSAN=ON >/dev/null
cmake --build "$build" --target test_logger test_vanteq_c test_vanteq test_calibration_core

# libgomp is not instrumented, so a parallel region of several threads would show
# races that are none. With one thread per team the batch conversions run on the
# calling thread; the tests that ask for bigger teams are left out.
export OMP_NUM_THREADS=1
openmp_teams="VanteqExports.SetNumThreadsSetsTheOpenMPTeamSize:StorageExports.SetNumThreadsSetsTheTeamOfTheBatchConversions"
export TSAN_OPTIONS="${TSAN_OPTIONS:-second_deadlock_stack=1 suppressions=$root/scripts/tsan.supp}"

# The runtime needs its fixed memory layout; where address randomisation gets in its
# way, the tests run without it. No binary may run longer than ten minutes.
run=(timeout 600)
if setarch "$(uname -m)" -R true 2>/dev/null; then
  run+=(setarch "$(uname -m)" -R)
fi

pids=()
logs=()
start() { # <log name> <test binary dir> <binary> <gtest filter>
  local log="$build/$1.log"
  logs+=("$log")
  (cd "$build/$2" && "${run[@]}" "./$3" --gtest_filter="$4" >"$log" 2>&1) &
  pids+=($!)
}
start logger tests/logger test_logger '*'
start vanteq_c tests/io/vanteq-c test_vanteq_c "*-$openmp_teams"
start cache tests/io/vanteq test_vanteq 'SQLiteCache*'
start batch_teams tests/calibration-core test_calibration_core 'BatchTeamTest.*'

status=0
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then
    status=1
    echo "FAILED: ${logs[$i]}"
    grep -E -A30 "WARNING: ThreadSanitizer|\[  FAILED  \]|FATAL" "${logs[$i]}" | head -120 || true
  fi
done
for log in "${logs[@]}"; do
  if grep -q "WARNING: ThreadSanitizer" "$log"; then
    status=1
    echo "ThreadSanitizer report in $log"
  fi
  grep -E "^\[  (PASSED|FAILED)  \]" "$log" | sed "s|^|$(basename "$log" .log): |"
done
exit $status
