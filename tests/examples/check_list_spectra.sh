#!/usr/bin/env bash
# Runs the README's list_spectra example on the synthetic analysis and checks that it
# prints exactly the lines the README quotes (on the first run, which makes the cache,
# and on a second, which re-uses it, and with a temporary cache, which it deletes), and
# that a failure exits non-zero with the library's last error text.
# Arguments: analysis writer, list_spectra, README.md.
set -euo pipefail
writer="$1" example="$2" readme="$3"
work="$(mktemp -d "${TMPDIR:-/tmp}/list-spectra.XXXXXX")"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

# The first text block of the README's "Reading an analysis" section.
awk '/^## /{section = ($0 == "## Reading an analysis")}
     section && /^```text$/ && !done {inside = 1; next}
     inside && /^```$/ {inside = 0; done = 1}
     inside {print}' "$readme" >"$work/expected"
[ -s "$work/expected" ] || fail "no quoted output in the README's \"Reading an analysis\""

mkdir "$work/analysis"
"$writer" "$work/analysis"
for run in first second; do
  "$example" "$work/analysis" >"$work/out" 2>"$work/err" || { cat "$work/err"; fail "$run run exits non-zero"; }
  diff "$work/expected" "$work/out" || fail "$run run's output differs from the README"
done

# A directory under the cache's name sends the caches to $TMPDIR: the example deletes the
# one whose name it received, the library the one behind the handle.
mkdir -p "$work/displaced/analysis.sqlite" "$work/tmp"
"$writer" "$work/displaced"
TMPDIR="$work/tmp" "$example" "$work/displaced" >"$work/out" 2>"$work/err" ||
  { cat "$work/err"; fail "the run with a temporary cache exits non-zero"; }
diff "$work/expected" "$work/out" || fail "the run with a temporary cache differs from the README"
grep -q "Generating new SQLite cache in tmpdir" "$work/err" || { cat "$work/err"; fail "no temporary cache was made"; }
[ -z "$(ls -A "$work/tmp")" ] || fail "temporary caches left behind: $(ls "$work/tmp")"

# Runs the example on an analysis that must fail: status 1, nothing on standard output,
# and a standard-error line matching the pattern (grep -x).
expect_failure() {
  local analysis="$1" pattern="$2" status=0
  "$example" "$analysis" >"$work/out" 2>"$work/err" || status=$?
  [ "$status" = 1 ] || fail "$analysis exits with $status"
  grep -qx -- "$pattern" "$work/err" || { cat "$work/err"; fail "$analysis's error text"; }
  [ ! -s "$work/out" ] || fail "$analysis prints spectra"
}

# No analysis: no cache name, and the library's text.
expect_failure "$work/missing" "list_spectra: the cache of the analysis: Specified ZOR path '$work/missing' doesn't exist\."

# A calibration no model reads: the first m/z read fails, before any line is printed.
mkdir "$work/uncalibrated"
"$writer" --uncalibrated "$work/uncalibrated"
expect_failure "$work/uncalibrated" \
  "list_spectra: reading m/z: .*: calibration 1 of spectrum 1 yields no transformator (its model is not supported)"
echo "list_spectra: README output, temporary caches deleted, both failures as expected"
