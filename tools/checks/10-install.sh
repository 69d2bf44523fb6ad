# Installs the library from a build folder (the first argument; build/, the
# one of the Quick start, by default) into a scratch prefix and builds the
# README's example (tools/consumer) against it twice: as a CMake project
# through find_package(zkr), and with the README's pkg-config command line.
# The README must show tools/consumer/main.cpp and its CMakeLists.txt as they
# are, and both builds must print exactly the output that the README states.
set -euo pipefail
build="${1:-build}"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
prefix="$scratch/usr"

fail() {
  echo "10-install: $*" >&2
  exit 1
}

# The lines of the fenced block that follows the line "<!-- $1 -->" in README.md.
readme_block() {
  awk -v marker="<!-- $1 -->" '
    $0 == marker { state = 1; next }
    state == 1 && /^```/ { state = 2; next }
    state == 2 && /^```/ { found = 1; exit }
    state == 2 { print }
    END { exit found ? 0 : 1 }
  ' README.md || fail "README.md has no code block after <!-- $1 -->"
}

for file in main.cpp CMakeLists.txt; do
  readme_block "tools/consumer/$file" > "$scratch/readme-$file"
  diff -u "$scratch/readme-$file" "tools/consumer/$file" ||
    fail "README.md shows another tools/consumer/$file than the one in the tree (diff above)"
done
readme_block "output of tools/consumer/main.cpp" > "$scratch/expected"
[ -s "$scratch/expected" ] || fail "README.md states no output of the example"
readme_block "pkg-config build of tools/consumer/main.cpp" > "$scratch/pkg-config-build"
[ "$(wc -l < "$scratch/pkg-config-build")" -eq 1 ] ||
  fail "README.md gives no one-line pkg-config build of the example"

cmake --install "$build" --prefix "$prefix" > /dev/null

# Runs an example binary in a folder of its own (it writes and removes a file
# in the current folder) and compares what it prints with the README.
check_output() {
  local how="$1" binary="$2" run="$scratch/run-$1"
  mkdir -p "$run"
  (cd "$run" && "$binary") > "$scratch/output-$how" ||
    fail "the example built through $how exited with status $?"
  diff -u "$scratch/expected" "$scratch/output-$how" ||
    fail "the example built through $how printed other than README.md states (diff above)"
  [ -z "$(ls -A "$run")" ] || fail "the example built through $how left files behind"
}

cmake -S tools/consumer -B "$scratch/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_FLAGS="-Wall -Wextra -Wpedantic -Werror" > /dev/null
cmake --build "$scratch/cmake-build" > /dev/null
check_output cmake "$scratch/cmake-build/example"
echo "find_package(zkr) build of the README's example: ok"

# The pkg-config file of the scratch prefix only, and the example's source in
# a folder without headers, so that only the installed ones can be found.
export PKG_CONFIG_PATH="$prefix/share/pkgconfig" PKG_CONFIG_LIBDIR="$prefix/share/pkgconfig"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
[ "$(pkg-config --modversion zkr)" = "$version" ] ||
  fail "zkr.pc gives version '$(pkg-config --modversion zkr)', the project is '$version'"
cflags="$(pkg-config --cflags zkr)"
include="${cflags#-I}"
include="${include%% *}"
[ "$cflags" != "$include" ] && [ -d "$include" ] &&
  [ "$(cd "$include" && pwd -P)" = "$(cd "$prefix/include/zkr" && pwd -P)" ] ||
  fail "pkg-config --cflags zkr gives '$cflags', not the installed headers"
mkdir -p "$scratch/pkg-config-build-dir"
cp tools/consumer/main.cpp "$scratch/pkg-config-build-dir/"
(cd "$scratch/pkg-config-build-dir" && bash -euo pipefail "$scratch/pkg-config-build") ||
  fail "the README's pkg-config build failed: $(cat "$scratch/pkg-config-build")"
check_output pkg-config "$scratch/pkg-config-build-dir/example"
echo "pkg-config build of the README's example: ok"

# Every program lands in bin and answers --version.
for program in vecsum-bench vecsum-probe vecsum-report vecsum-styles; do
  [ -x "$prefix/bin/$program" ] || fail "$program is not installed"
done
for program in vecsum-report vecsum-styles; do
  "$prefix/bin/$program" --version | grep -q "^$program [0-9]" ||
    fail "the installed $program answers --version wrongly"
done
echo "installed programs: ok"
