#!/usr/bin/env bash
# Runs the Python twin of the list_spectra example on the synthetic analysis and checks
# that its standard output equals the C program's (on the run that makes the cache and
# on one that re-uses it, and with a temporary cache, which it deletes), and that its
# failures exit with status 1 and the C program's error line. Without python3 the check
# is skipped (exit status 77) and says so.
# Arguments: analysis writer, list_spectra, list_spectra.py, libvanteq.so.
set -euo pipefail
writer="$1" example="$2" script="$3" library="$4"
python="$(command -v python3 || true)"
if [ -z "$python" ]; then
  echo "SKIPPED: python3 is not installed, so examples/list_spectra.py cannot be run"
  exit 77
fi
work="$(mktemp -d "${TMPDIR:-/tmp}/list-spectra-py.XXXXXX")"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

# A library built with sanitizers needs their runtime loaded first; the interpreter is no
# C++ program, so the C++ runtime is loaded with it for the runtime to see exceptions.
# The interpreter's own allocations at exit are no leaks of the library.
preload="$(ldd "$library" | awk '$1 ~ /^lib(asan|tsan)\.so/ {print $3}')"
if [ -n "$preload" ]; then
  preload="$preload $(ldd "$library" | awk '$1 ~ /^libstdc\+\+\.so/ {print $3}')"
fi
py() { LD_PRELOAD="$preload" ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "$python" "$script" "$@"; }

mkdir "$work/analysis"
"$writer" "$work/analysis"
py --library "$library" "$work/analysis" >"$work/first" 2>"$work/err" || { cat "$work/err"; fail "first run exits non-zero"; }
"$example" "$work/analysis" >"$work/expected" 2>"$work/err" || { cat "$work/err"; fail "list_spectra exits non-zero"; }
[ -s "$work/expected" ] || fail "list_spectra prints nothing"
VANTEQ_LIBRARY="$library" py "$work/analysis" >"$work/second" 2>"$work/err" ||
  { cat "$work/err"; fail "second run exits non-zero"; }
for run in first second; do
  diff "$work/expected" "$work/$run" || fail "$run run's output differs from list_spectra's"
done

# A directory under the cache's name sends the caches to $TMPDIR; none may stay behind.
mkdir -p "$work/displaced/analysis.sqlite" "$work/tmp"
"$writer" "$work/displaced"
TMPDIR="$work/tmp" py --library "$library" "$work/displaced" >"$work/out" 2>"$work/err" ||
  { cat "$work/err"; fail "the run with a temporary cache exits non-zero"; }
diff "$work/expected" "$work/out" || fail "the run with a temporary cache differs from list_spectra's"
grep -q "Generating new SQLite cache in tmpdir" "$work/err" || { cat "$work/err"; fail "no temporary cache was made"; }
[ -z "$(ls -A "$work/tmp")" ] || fail "temporary caches left behind: $(ls "$work/tmp")"

# Both programs on an analysis that must fail: status 1, nothing on standard output, and
# the same error line (the library's own records may come before it on standard error).
expect_same_failure() {
  local analysis="$1" status=0
  "$example" "$analysis" >/dev/null 2>"$work/err" || true
  grep '^list_spectra: ' "$work/err" >"$work/expected" || fail "list_spectra has no error line for $analysis"
  py --library "$library" "$analysis" >"$work/out" 2>"$work/err" || status=$?
  [ "$status" = 1 ] || { cat "$work/err"; fail "$analysis exits with $status"; }
  [ ! -s "$work/out" ] || fail "$analysis prints spectra"
  grep '^list_spectra: ' "$work/err" | diff "$work/expected" - || fail "$analysis's error line differs"
}
expect_same_failure "$work/missing"
mkdir "$work/uncalibrated"
"$writer" --uncalibrated "$work/uncalibrated"
expect_same_failure "$work/uncalibrated"
echo "list_spectra.py: output, temporary caches deleted and both failures as list_spectra's"
