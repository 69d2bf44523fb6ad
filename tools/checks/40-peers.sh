# Runs vecsum-peers (the expression templates against Eigen, std::valarray,
# xtensor, Armadillo, a plain loop and an AVX2 kernel) with a few trials and
# one round of its second protocol, only to check that every contender
# computes the right sums and that the program follows the command-line
# convention: figures from so few trials mean nothing, and no timing is
# checked. Where the program was not
# built because the libraries are missing, says so and passes.
# The build folder is build/, or the first argument (build-clang/, say).
set -euo pipefail
build="${1:-build}"
program="$build/bin/vecsum-peers"
if [ ! -x "$program" ]; then
  if grep -qx 'ZKR_PEERS_FOUND:INTERNAL=TRUE' "$build/CMakeCache.txt" 2>/dev/null; then
    echo "vecsum-peers: the libraries were found, but $program is missing" >&2
    exit 1
  fi
  echo "note: vecsum-peers not built (Eigen, xtensor with xsimd or Armadillo not found); skipped"
  exit 0
fi
"$program" --help | grep -q '^usage: vecsum-peers' || { echo "vecsum-peers --help failed" >&2; exit 1; }
status=0
message="$("$program" --trials 0 2>&1 >/dev/null)" || status=$?
if [ "$status" -ne 2 ] || ! grep -q 'try --help$' <<< "$message"; then
  echo "vecsum-peers --trials 0: expected status 2 and a one-line message, got $status: $message" >&2
  exit 1
fi
if ! output="$("$program" --trials 3 --rounds 1)"; then
  echo "vecsum-peers: a contender computed a wrong result (see above)" >&2
  exit 1
fi
if ! grep -q '^All results checked' <<< "$output" ||
  ! grep -q '^Protocol 2 within 5% of protocol 1 in' <<< "$output" ||
  ! grep -q '^Compiler: ' <<< "$output"; then
  echo "vecsum-peers ended without checking its results:" >&2
  echo "$output" >&2
  exit 1
fi
# A peer library that reorders additions is reported, not failed.
grep '| NO' <<< "$output" || true
echo "vecsum-peers --trials 3 --rounds 1: every result right"
