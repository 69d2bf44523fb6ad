# Runs the real vecsum-probe with arguments that it must ignore and checks
# its one line and what each of its two timed calls allocated.
# Usage: check-vecsum-probe.sh VECSUM_PROBE ALLOC_COUNT_LIBRARY
set -euo pipefail
here="$(dirname "$0")"
. "$here/../../support/end-to-end.sh"

run_counted "$1" "$2"
[ "$(wc -l < "$work/out")" -eq 1 ] || fail "$(wc -l < "$work/out") lines, expected 1"
grep -Eq "^$cell"$'\t'"$cell\$" "$work/out" || fail "unexpected line: $(cat -A "$work/out")"
# Each call makes three vectors and the result buffer: four blocks.
[ "$(wc -l < "$work/allocs")" -eq 4 ] || fail "$(wc -l < "$work/allocs") timer readings, expected 4"
check_stretches 1 2 4
echo "vecsum-probe: $(cat "$work/out")"
