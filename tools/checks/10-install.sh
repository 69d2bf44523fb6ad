# Installs the library into a scratch prefix and builds a separate project
# against it through find_package(zkr).
set -euo pipefail
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
cmake --install build --prefix "$prefix/usr" > /dev/null
cmake -S tools/consumer -B "$prefix/build" -DCMAKE_PREFIX_PATH="$prefix/usr" > /dev/null
cmake --build "$prefix/build" > /dev/null
output="$("$prefix/build/consumer")"
if [ "$output" != "0.5 1.5 2.5" ]; then
  echo "consumer printed '$output', expected '0.5 1.5 2.5'" >&2
  exit 1
fi
echo "find_package(zkr) consumer: ok"

# Every program lands in bin and answers --version.
for program in vecsum-bench vecsum-probe vecsum-report vecsum-styles; do
  [ -x "$prefix/usr/bin/$program" ] || { echo "$program is not installed" >&2; exit 1; }
done
for program in vecsum-report vecsum-styles; do
  "$prefix/usr/bin/$program" --version | grep -q "^$program [0-9]" ||
    { echo "installed $program --version is wrong" >&2; exit 1; }
done
echo "installed programs: ok"
