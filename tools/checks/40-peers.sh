# Runs vecsum-peers (the expression templates against Eigen, std::valarray,
# xtensor, Armadillo, a plain loop and an intrinsics kernel at the build's
# vector width, in its six kernels) with a few trials and one round of its
# second protocol, on
# cache-line-aligned views and on views one element off, only to check that
# every contender computes the right sums and that the program follows the
# command-line convention: figures from so few trials mean nothing, and no
# timing is checked. Where the program was not built because the libraries
# are missing, says so and passes; where it was built for instructions this
# processor lacks (AVX-512, say), says so and passes.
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
# A build for instructions this processor lacks says so before anything else.
status=0
message="$("$program" --version 2>&1 >/dev/null)" || status=$?
if [ "$status" -ne 0 ] && grep -q 'built for instructions this processor lacks' <<< "$message"; then
  echo "note: $message; skipped"
  exit 0
fi
"$program" --help | grep -q '^usage: vecsum-peers' || { echo "vecsum-peers --help failed" >&2; exit 1; }
status=0
message="$("$program" --trials 0 2>&1 >/dev/null)" || status=$?
if [ "$status" -ne 2 ] || ! grep -q 'try --help$' <<< "$message"; then
  echo "vecsum-peers --trials 0: expected status 2 and a one-line message, got $status: $message" >&2
  exit 1
fi
for wrong in "--offset 8" "--kernels sum,axpby" "--kernels ," "--goals /nonexistent/goals.tsv"; do
  status=0
  read -ra arguments <<< "$wrong"
  message="$("$program" "${arguments[@]}" 2>&1 >/dev/null)" || status=$?
  if [ "$status" -ne 2 ] || [ "$(wc -l <<< "$message")" -ne 1 ]; then
    echo "vecsum-peers $wrong: expected status 2 and a one-line message, got $status: $message" >&2
    exit 1
  fi
done
for offset in 0 1; do
  status=0
  output="$("$program" --trials 3 --rounds 1 --offset "$offset")" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "vecsum-peers --offset $offset: a contender computed a wrong result (see above)" >&2
    exit 1
  fi
  if ! grep -q '^All results checked' <<< "$output" ||
    ! grep -q '^Protocol 2 within 5% of protocol 1 in' <<< "$output" ||
    ! grep -q '^Worst cells: ZKR / best other ' <<< "$output" ||
    ! grep -Eq '^Misses: |^Misses \([0-9]+\): ' <<< "$output" ||
    ! grep -Eq "^ZKR's reductions on fixed operands .*: sum [0-9a-f]{16}, dot [0-9a-f]{16}; dot\(x, y\) the bits of sum\(x \* y\) in every case; both in the order of docs/library.md in every case\.$" <<< "$output" ||
    ! grep -q '^Compiler: ' <<< "$output"; then
    echo "vecsum-peers --offset $offset ended without checking its results:" >&2
    echo "$output" >&2
    exit 1
  fi
  # On cache lines, every contender's buffers are at their planned places
  # (in the page and, where the slots were reserved, in the slot).
  if [ "$offset" -eq 0 ] &&
    ! awk '/^## Buffers/{f=1} f && /^\| / && !/^\| contender/{n++; if ($0 !~ / at every size \|/) bad=1}
           END{exit !(n == 7 && !bad)}' <<< "$output"; then
    echo "vecsum-peers: a contender's buffers are not at their planned places:" >&2
    grep -A12 '^## Buffers' <<< "$output" >&2
    exit 1
  fi
  grep -E "^(Every contender's four buffers in a 256 MiB slot|No slots could be reserved)" <<< "$output" ||
    { echo "vecsum-peers: no line on the slots of the buffers" >&2; exit 1; }
  # A peer library that reorders additions is reported, not failed.
  grep '| NO' <<< "$output" || true
  echo "vecsum-peers --trials 3 --rounds 1 --offset $offset: every result right"
done
# Every goal of every cell, as tab-separated values: as many as the goals
# counted in the tables, and those above their goal as many as the misses.
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
output="$("$program" --trials 3 --rounds 0 --kernels 2,dot --goals "$scratch/goals")"
counted="$(sed -n 's/.* Met in \([0-9]*\) of \([0-9]*\) cells\.$/\1 \2/p' <<< "$output")"
missed="$(sed -n 's/^Misses (\([0-9]*\)): .*/\1/p' <<< "$output")"
written="$(awk -F'\t' 'NR == 1 { if ($0 != "kernel\tsize\tkind\tagainst\tratio\tgoal") exit 1; next }
  NF == 6 && ($3 == "other" || $3 == "limit" || $3 == "speed") { n++; if ($5 + 0 > $6 + 0) m++ }
  END { print n - m, n }' "$scratch/goals")"
if [ -z "$counted" ] || [ "$written" != "$counted" ] || [ "${missed:-0}" -ne "$(( ${counted#* } - ${counted% *} ))" ]; then
  echo "vecsum-peers --goals: the file ($written met of all) disagrees with the tables ($counted):" >&2
  cat "$scratch/goals" >&2
  exit 1
fi
echo "vecsum-peers --goals: every goal written, the misses as in the tables"
