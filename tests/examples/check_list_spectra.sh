#!/usr/bin/env bash
# Runs the README's list_spectra example on the synthetic analysis and checks that it
# prints exactly the lines the README quotes (on the first run, which makes the cache,
# and on a second, which re-uses it), and that a failure exits non-zero with the
# library's last error text.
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

# No analysis: no cache name, and the library's text.
status=0
"$example" "$work/missing" >"$work/out" 2>"$work/err" || status=$?
[ "$status" = 1 ] || fail "missing analysis exits with $status"
grep -qxF "list_spectra: the cache of the analysis: Specified ZOR path '$work/missing' doesn't exist." "$work/err" ||
  { cat "$work/err"; fail "missing analysis's error text"; }
[ ! -s "$work/out" ] || fail "missing analysis prints spectra"

# A calibration no model reads: the first m/z read fails, before any line is printed.
mkdir "$work/uncalibrated"
"$writer" --uncalibrated "$work/uncalibrated"
status=0
"$example" "$work/uncalibrated" >"$work/out" 2>"$work/err" || status=$?
[ "$status" = 1 ] || fail "uncalibrated analysis exits with $status"
grep -qx "list_spectra: reading m/z: .*calibration 1 of spectrum 1 yields no transformator.*" "$work/err" ||
  { cat "$work/err"; fail "uncalibrated analysis's error text"; }
[ ! -s "$work/out" ] || fail "uncalibrated analysis prints spectra"
echo "list_spectra: README output and both failures as expected"
