# Runs vecsum-peers (the expression templates against Eigen, std::valarray,
# xtensor, Armadillo, a plain loop and an AVX2 kernel) with a few trials, only
# to check that every contender computes the right sums: figures from so few
# trials mean nothing, and no timing is checked. Where the program was not
# built because the libraries are missing, says so and passes.
set -euo pipefail
program=build/bin/vecsum-peers
if [ ! -x "$program" ]; then
  if grep -qx 'ZKR_PEERS_FOUND:INTERNAL=TRUE' build/CMakeCache.txt 2>/dev/null; then
    echo "vecsum-peers: the libraries were found, but $program is missing" >&2
    exit 1
  fi
  echo "note: vecsum-peers not built (Eigen, xtensor with xsimd or Armadillo not found); skipped"
  exit 0
fi
if ! output="$("$program" --trials 3)"; then
  echo "vecsum-peers: a contender computed a wrong result (see above)" >&2
  exit 1
fi
if ! grep -q '^All results checked' <<< "$output"; then
  echo "vecsum-peers ended without checking its results:" >&2
  echo "$output" >&2
  exit 1
fi
# A peer library that reorders additions is reported, not failed.
grep '| NO' <<< "$output" || true
echo "vecsum-peers --trials 3: every result right"
