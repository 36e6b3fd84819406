#!/usr/bin/env bash
# Fails unless libvanteq.so defines exactly the ten functions of the C interface as
# dynamic symbols, or when it is not linked with -z nodelete.
set -euo pipefail
so="$1"
expected="vanteq_array_close_storage
vanteq_array_get_num_elements
vanteq_array_open_storage
vanteq_array_read_double
vanteq_array_read_float
vanteq_array_read_uint32
vanteq_get_last_error_string
vanteq_get_sqlite_cache_filename
vanteq_get_sqlite_cache_filename_v2
vanteq_set_num_threads"
actual=$(nm -D --defined-only "$so" | awk '$2 != "A" {sub(/@.*/, "", $3); print $3}' | LC_ALL=C sort)
if [ "$actual" != "$expected" ]; then
  echo "exports differ from the C interface:"
  diff <(echo "$expected") <(echo "$actual") || true
  exit 1
fi
others=$(nm -D --defined-only "$so" | awk '$2 != "A" && $2 != "T" {print $3}')
if [ -n "$others" ]; then
  echo "exports that are not functions:"; echo "$others"; exit 1
fi
if ! readelf -d "$so" | grep -q 'NODELETE'; then
  echo "not linked with -z nodelete"; exit 1
fi
echo "exports: $(echo "$actual" | tr '\n' ' ')"
