#!/usr/bin/env bash
# Fails when libvanteq.so defines a dynamic symbol other than a vanteq_ export,
# or when it is not linked with -z nodelete.
set -euo pipefail
so="$1"
others=$(nm -D --defined-only "$so" | awk '$2 != "A" {print $3}' | grep -v '^vanteq_' || true)
if [ -n "$others" ]; then
  echo "unexpected exports:"; echo "$others"; exit 1
fi
if ! readelf -d "$so" | grep -q 'NODELETE'; then
  echo "not linked with -z nodelete"; exit 1
fi
echo "exports: $(nm -D --defined-only "$so" | awk '$2 != "A" {print $3}' | tr '\n' ' ')"
