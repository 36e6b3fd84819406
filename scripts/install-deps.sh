#!/usr/bin/env bash
# Installs the Debian packages the library and its tests build against, and only
# those that are missing; the build itself never downloads anything.
# --fuzz adds clang and its sanitizer runtimes, needed only by scripts/fuzz.sh.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libboost-all-dev libsqlite3-dev zlib1g-dev libdeflate-dev libutfcpp-dev libvigraimpex-dev liblapack-dev
  libgtest-dev libgmock-dev libbenchmark-dev
)
if [ "${1:-}" = "--fuzz" ]; then
  packages+=(clang libclang-rt-14-dev libomp-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
