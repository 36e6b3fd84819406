#!/usr/bin/env bash
# Builds libvanteq.so (Release) into build/release, installing missing packages first.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$root/build/release"
echo "Built: $root/build/release/lib/libvanteq.so"
