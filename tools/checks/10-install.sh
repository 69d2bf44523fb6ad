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
