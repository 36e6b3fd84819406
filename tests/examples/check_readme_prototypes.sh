#!/usr/bin/env bash
# Checks that the prototypes quoted in the README's "The C interface" are the
# declarations of the public header, in the same order, whitespace aside.
# Arguments: README.md, vanteq.h.
set -euo pipefail
readme="$1" header="$2"
# One declaration per line, runs of blanks as one blank.
declarations() { tr '\n' ' ' | sed 's/;/;\n/g' | sed -n 's/^.*\(VANTEQ_API [^;]*;\)$/\1/p' | tr -s ' ' | sed 's/( /(/g'; }
quoted="$(awk '/^## /{section = ($0 == "## The C interface")}
               section && /^```c$/ && !done {inside = 1; next}
               inside && /^```$/ {inside = 0; done = 1}
               inside {print}' "$readme" | declarations)"
declared="$(sed 's:/\*.*\*/::; /^ *\*/d; /^ *\/\*/d' "$header" | grep -v '^#' | declarations)"
[ -n "$declared" ] || { echo "FAILED: no declarations found in $header"; exit 1; }
diff <(echo "$declared") <(echo "$quoted") || { echo "FAILED: the README's prototypes differ from $header"; exit 1; }
echo "README prototypes: the $(echo "$declared" | wc -l) declarations of the header"
