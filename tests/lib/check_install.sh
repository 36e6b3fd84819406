#!/usr/bin/env bash
# Installs the build into a fresh prefix and uses it the way another program would:
# checks what was installed, then builds the C caller against it through pkg-config
# and through find_package, with only the installed header in view, and runs both
# on a synthetic analysis.
# Arguments: build dir, version, library dir under the prefix, C compiler, CMake generator,
# C caller source, fixture writer, export checker, compile flags the library was built
# with (for the sanitizer runtimes).
set -euo pipefail
build="$1" version="$2" libdir="$3" cc="$4" generator="$5" caller="$6" writer="$7" check_exports="$8" flags="${9:-}"
major="${version%%.*}"
source_root="$(cd "$(dirname "$caller")/../.." && pwd)"

work="$(mktemp -d "${TMPDIR:-/tmp}/vanteq-install.XXXXXX")"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
fail() { echo "FAILED: $*"; exit 1; }

cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; fail "install"; }

# Exactly the library, its links, the header and the two package descriptions.
expected="include/vanteq.h
$libdir/cmake/vanteq/vanteqConfig.cmake
$libdir/cmake/vanteq/vanteqConfigVersion.cmake
$libdir/cmake/vanteq/vanteqTargets-CONFIG.cmake
$libdir/cmake/vanteq/vanteqTargets.cmake
$libdir/libvanteq.so
$libdir/libvanteq.so.$major
$libdir/libvanteq.so.$version
$libdir/pkgconfig/vanteq.pc"
# The per-configuration targets file is named after the build type.
actual=$(cd "$prefix" && find . ! -type d |
         sed 's|^\./||; s|vanteqTargets-[a-z]*\.cmake|vanteqTargets-CONFIG.cmake|' | LC_ALL=C sort)
if [ "$actual" != "$expected" ]; then
  diff <(echo "$expected") <(echo "$actual") || true
  fail "installed files"
fi
so="$prefix/$libdir/libvanteq.so.$version"
{ [ -f "$so" ] && [ ! -L "$so" ]; } || fail "object is not a file"
[ "$(readlink "$prefix/$libdir/libvanteq.so.$major")" = "libvanteq.so.$version" ] || fail "soname link"
[ "$(readlink "$prefix/$libdir/libvanteq.so")" = "libvanteq.so.$major" ] || fail "development link"
readelf -d "$so" | grep -F "Library soname: [libvanteq.so.$major]" ||
  fail "soname of the installed object"
if readelf -d "$so" | grep -E '(RPATH|RUNPATH).*'"$source_root"; then
  fail "installed object searches the build tree"
fi
"$check_exports" "$so"

mkdir "$work/analysis" "$work/src"
read -r -a arguments <<<"$("$writer" "$work/analysis")"
# A copy, so that the caller's own folder adds nothing to the include path.
cp "$caller" "$work/src/caller.c"

# pkg-config, seeing the new prefix only.
export PKG_CONFIG_LIBDIR="$prefix/$libdir/pkgconfig"
unset PKG_CONFIG_PATH
[ "$(pkg-config --modversion vanteq)" = "$version" ] || fail "pkg-config version"
pc_flags="$(pkg-config --cflags --libs vanteq)"
case "$pc_flags" in *"$source_root"*) fail "pkg-config points into the source tree: $pc_flags" ;; esac
# shellcheck disable=SC2086
"$cc" -std=c99 -Wall -Wpedantic -Werror $flags "$work/src/caller.c" -o "$work/caller_pc" $pc_flags \
  -Wl,-rpath,"$prefix/$libdir"
"$work/caller_pc" "$work/analysis" "${arguments[@]}"
ldd "$work/caller_pc" | grep -F "$prefix/$libdir/libvanteq.so.$major" >/dev/null || fail "pkg-config caller's library"

# find_package in a project of its own.
cat >"$work/src/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.16)
project(caller LANGUAGES C)
find_package(vanteq $major REQUIRED CONFIG)
add_executable(caller caller.c)
set_target_properties(caller PROPERTIES C_STANDARD 99 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
target_link_libraries(caller PRIVATE vanteq::vanteq)
CMAKE
cmake -S "$work/src" -B "$work/cmake-build" -G "$generator" -DCMAKE_C_COMPILER="$cc" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_C_FLAGS="-Wall -Wpedantic -Werror $flags" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
  -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >"$work/configure.log" || { cat "$work/configure.log"; fail "configure"; }
grep -F "vanteq_DIR:PATH=$prefix/$libdir/cmake/vanteq" "$work/cmake-build/CMakeCache.txt" >/dev/null ||
  fail "find_package found another package"
if grep -F "$source_root" "$work/cmake-build/compile_commands.json"; then fail "source tree on the include path"; fi
cmake --build "$work/cmake-build" >"$work/build.log" || { cat "$work/build.log"; fail "build"; }
"$work/cmake-build/caller" "$work/analysis" "${arguments[@]}"
ldd "$work/cmake-build/caller" | grep -F "$prefix/$libdir/libvanteq.so.$major" >/dev/null || fail "CMake caller's library"
