# Runs tools/peers-matrix for the default and the plain x86-64 build with g++,
# with a few trials, only to check that the script builds and runs each one
# and prints its line, and that ZKR's reductions give the same bits in both
# (32-byte and 16-byte vectors): figures from so few trials mean nothing, and
# no timing is checked. Where the peer libraries are missing (vecsum-peers not built in
# the build folder given as the first argument), says so and passes.
set -euo pipefail
build="${1:-build}"
if ! grep -qx 'ZKR_PEERS_FOUND:INTERNAL=TRUE' "$build/CMakeCache.txt" 2>/dev/null; then
  echo "note: the peer libraries were not found; tools/peers-matrix not run"
  exit 0
fi
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
last=$(($(nproc) - 1))
status=0
output="$(tools/peers-matrix --compilers g++ --builds default,baseline --trials 3 --rounds 1 \
  --build-cores "0-$last" --cores "$last" --jobs "${ZKR_JOBS:-$(nproc)}" \
  --dir "$scratch/matrix" 2> "$scratch/stderr")" || status=$?
if [ "$status" -ne 0 ]; then
  echo "tools/peers-matrix: exit status $status" >&2
  cat "$scratch/stderr" "$scratch"/matrix/*.log >&2 2> /dev/null || true
  exit 1
fi
for build in default baseline; do
  if ! grep -Eq "^g\+\+ +$build +.*\[(AVX2|SSE2)\] ZKR / best other [0-9.]+ .* Goals missed: [0-9]+\.$" <<< "$output"; then
    echo "tools/peers-matrix printed no line for g++ $build:" >&2
    echo "$output" >&2
    exit 1
  fi
done
if ! grep -q '^# processor: ' <<< "$output" || [ ! -s "$scratch/matrix/matrix.txt" ]; then
  echo "tools/peers-matrix: no header or no matrix.txt" >&2
  exit 1
fi
if ! grep -Eq "^# goals missed: [0-9]+ of 104, [0-9]+ at 10 to 515 elements, [0-9]+ at 2000 and 5000$" <<< "$output"; then
  echo "tools/peers-matrix: no count of the goals missed over the two builds:" >&2
  echo "$output" >&2
  exit 1
fi
# The two builds differ in their vector width (32 and 16 bytes): their
# reductions must still give the same bits.
if ! grep -Eq "^# ZKR's reductions: the same bits in all 2 builds that ran \(sum [0-9a-f]{16}, dot [0-9a-f]{16}\)$" <<< "$output"; then
  echo "tools/peers-matrix: no comparison of the reductions' bits of the two builds:" >&2
  echo "$output" >&2
  exit 1
fi
# Repeated runs: the builds take turns, and the goals are counted on each
# cell's median over the runs.
status=0
output="$(tools/peers-matrix --compilers g++ --builds default,baseline --trials 3 --rounds 0 \
  --kernels sum --repeats 2 --build-cores "0-$last" --cores "$last" \
  --jobs "${ZKR_JOBS:-$(nproc)}" --dir "$scratch/matrix" 2> "$scratch/stderr")" || status=$?
if [ "$status" -ne 0 ] || ! grep -q '^# run 2 of 2, ' <<< "$output" ||
  [ "$(grep -Ec '^g\+\+ +(default|baseline) +Goals missed: [0-9]+ of 8\.$' <<< "$output")" -ne 2 ] ||
  ! grep -Eq '^# goals missed by the median of 2 runs: [0-9]+ of 16, ' <<< "$output" ||
  ! grep -q "^# ZKR's reductions: the same bits in all 2 builds that ran, in every run " <<< "$output" ||
  [ ! -s "$scratch/matrix/g++-baseline.run2.goals" ]; then
  echo "tools/peers-matrix --repeats 2: status $status, or lines missing:" >&2
  echo "$output" >&2
  exit 1
fi
echo "tools/peers-matrix --builds default,baseline --trials 3: both builds built, ran and computed right"
