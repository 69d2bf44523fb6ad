# Shared by the end-to-end checks: a scratch folder $work (removed at exit),
# running a program with the allocation counter preloaded, and helpers to fail
# with a message.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# run_counted PROGRAM COUNTER: runs PROGRAM with arguments that it must ignore;
# leaves its output in $work/out, its errors in $work/err, its exit status in
# $status and the allocation counts at each timer reading in $work/allocs.
run_counted() {
  status=0
  LD_PRELOAD="$2" ALLOC_COUNT_LOG="$work/allocs" "$1" --ignored arguments 42 \
    > "$work/out" 2> "$work/err" < /dev/null || status=$?
  [ "$status" -eq 0 ] || fail "exit status $status"
  [ ! -s "$work/err" ] || fail "standard error is not empty: $(head -c 300 "$work/err")"
  [ -s "$work/allocs" ] || fail "no allocation log (was the counter preloaded?)"
}

# A reading as printed at precision 2: one or two significant digits, plain
# or with an exponent of at least two digits.
cell='(0|[1-9][0-9]?|[0-9]\.[0-9]|0\.0{0,3}[1-9][0-9]?|[1-9](\.[0-9])?e[+-][0-9]{2,})'

# check_stretches FIRST LAST ALLOCATIONS: every timed stretch from FIRST to
# LAST (counted from 1) made exactly ALLOCATIONS allocations and as many
# releases.
check_stretches() {
  awk -v first="$1" -v last="$2" -v expected="$3" '
    { a[NR] = $1; r[NR] = $2 }
    END {
      for (k = first; k <= last; ++k) {
        allocated = a[2 * k] - a[2 * k - 1]; released = r[2 * k] - r[2 * k - 1]
        if (allocated != expected || released != expected) {
          printf "timed stretch %d: %d allocations and %d releases, expected %d of each\n",
                 k, allocated, released, expected
          bad = 1
        }
      }
      exit bad
    }' "$work/allocs" || fail "allocations inside the timed stretches"
}
