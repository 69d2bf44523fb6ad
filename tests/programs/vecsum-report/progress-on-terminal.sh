#!/bin/bash
# compare --run on a terminal shows one progress: the parent's line for each
# run of either side, and nothing of the children's own (they are runs of
# --run 1, whose progress would say "run 1 of 1"). A pseudo-terminal from
# script(1); skipped (77) without it.
set -euo pipefail
report="$1"
command -v script > /dev/null || { echo "progress-on-terminal: no script(1); skipped"; exit 77; }
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "progress-on-terminal: $*" >&2
  echo "--- what the terminal showed:" >&2
  cat -v "$scratch/terminal" >&2
  exit 1
}
status=0
script -qec "'$report' compare --run 4 --repetitions 1 --base '$report' --new '$report' > '$scratch/out.tsv'" \
  /dev/null > "$scratch/terminal" 2>&1 < /dev/null || status=$?
[ "$status" -eq 0 ] || fail "compare --run exited with status $status"
parent="$(grep -o 'run [0-9] of 8 ([a-z]*)' "$scratch/terminal" | sort -u | wc -l)"
[ "$parent" -eq 8 ] || fail "expected the parent's line for each of the 8 runs, found $parent"
! grep -q 'run 1 of 1\b' "$scratch/terminal" || fail "a child showed a progress of its own"
grep -q '^vectors' "$scratch/out.tsv" || fail "no comparison on standard output"
echo "progress-on-terminal: 8 lines of the parent's progress, none of the children's"
