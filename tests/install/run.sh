#!/usr/bin/env bash
# Installs the build in BUILD into a scratch prefix and builds the consumer
# program against it twice, with pkg-config and with find_package; with
# --subproject also embeds the sources in SOURCE with add_subdirectory.
# Each consumer must read and check the example library.
# Usage: run.sh SOURCE BUILD [--subproject]
set -euo pipefail
source=$1
build=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
example="$source/examples/small.lib"
expect="groups 1 check 0"

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
test -f "$scratch/prefix/include/ko4dr_dravik.h"
test -x "$scratch/prefix/bin/dravik"
test -x "$scratch/prefix/bin/descgen"
soname=$(objdump -p "$scratch"/prefix/lib*/libdravik64.so | awk '/SONAME/ {print $2}')
[ "$soname" = "libdravik64.so.1" ] || { echo "SONAME is '$soname'"; exit 1; }

# the installed program starts and finds the installed library by itself
"$scratch/prefix/bin/dravik" check -q "$example" >/dev/null ||
  { echo "the installed dravik does not run"; exit 1; }

# pkg-config: the README's line, and the program runs as built
pc_dir=$(dirname "$(find "$scratch/prefix" -name dravik64.pc)")
flags=$(PKG_CONFIG_PATH="$pc_dir" pkg-config --cflags --libs dravik64)
cc -std=c99 -Wall -Wextra -Werror "$source/tests/install/consumer.c" $flags -o "$scratch/by_pkgconfig"
out=$("$scratch/by_pkgconfig" "$example")
[ "$out" = "$expect" ] || { echo "pkg-config consumer printed: $out"; exit 1; }

# find_package
cmake -S "$source/tests/install/project" -B "$scratch/by_package" \
      -DCMAKE_PREFIX_PATH="$scratch/prefix" >/dev/null
cmake --build "$scratch/by_package" >/dev/null
out=$("$scratch/by_package/consumer" "$example")
[ "$out" = "$expect" ] || { echo "find_package consumer printed: $out"; exit 1; }

# the Python package, installed as the README says (a virtual environment
# that sees Debian's numpy; no download), finds the installed library
# through the loader path; it is installed from a copy, since a build
# leaves files beside the sources
/usr/bin/python3 -m venv --system-site-packages "$scratch/venv"
mkdir "$scratch/python-src"
cp -r "$source/python/pyproject.toml" "$source/python/README.md" "$source/python/dravik" "$scratch/python-src/"
"$scratch/venv/bin/pip" install -q --no-build-isolation --no-deps "$scratch/python-src" >/dev/null
out=$(cd "$scratch" && env -u DRAVIK_LIBRARY LD_LIBRARY_PATH="$(dirname "$(find "$scratch/prefix" -name libdravik64.so.1)")" \
      "$scratch/venv/bin/python" -c "import sys, dravik, dravik.report; r = dravik.read(sys.argv[1]).check(); print(r.ok, dravik.library_path().startswith(sys.argv[2]))" \
      "$example" "$scratch/prefix")
[ "$out" = "True True" ] || { echo "the installed Python package printed: $out"; exit 1; }

if [ "${3:-}" = "--subproject" ]; then
  cmake -S "$source/tests/install/project" -B "$scratch/embedded" -G Ninja \
        -DDRAVIK_SOURCE="$source" >/dev/null
  cmake --build "$scratch/embedded" -j "$(nproc)" >/dev/null
  out=$("$scratch/embedded/consumer" "$example")
  [ "$out" = "$expect" ] || { echo "embedded consumer printed: $out"; exit 1; }
  test ! -e "$scratch/embedded/libdravik64.so" # the parent's build root is left alone
fi
echo "installed and consumed"
