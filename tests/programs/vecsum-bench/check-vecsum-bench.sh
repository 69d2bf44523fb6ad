# Runs the real vecsum-bench once, with arguments that it must ignore, and
# checks the shape of its report line by line, that standard error stays
# empty, and what each of the 36 timed stretches allocated.
# Usage: check-vecsum-bench.sh VECSUM_BENCH ALLOC_COUNT_LIBRARY
set -euo pipefail
here="$(dirname "$0")"
. "$here/../../support/end-to-end.sh"

run_counted "$1" "$2"

# The report with every reading replaced by '#'.
expected_shape() {
  local header=$'size\t\t10\t100\t510\t515\t2000\t5000'
  local cells=$'#\t#\t#\t#\t#\t#'
  for section in "CPU cycles" "CPU time"; do
    echo "$section"
    for sum in 2 10; do
      echo "addition of $sum vectors"
      echo "$header"
      echo $'dynamic vectors\t'"$cells"
      echo $'overloaded ops.\t'"$cells"
      echo $'pure c\t\t'"$cells"
      [ "$section$sum" = "CPU time10" ] || echo
    done
  done
}

[ "$(wc -l < "$work/out")" -eq 25 ] || fail "$(wc -l < "$work/out") lines, expected 25"
[ "$(tail -c 1 "$work/out" | od -An -c | tr -d ' ')" = '\n' ] || fail "last line has no newline"
sed -E "/^(dynamic vectors|overloaded ops\.|pure c)\t/ s/\t$cell/\t#/g" "$work/out" > "$work/shape"
diff <(expected_shape) "$work/shape" > "$work/diff" ||
  fail "report differs from the expected shape (cells as #):"$'\n'"$(cat "$work/diff")"

# 72 timer readings: start and stop of each measurement. "pure c" and
# "dynamic vectors" (measurements 1 to 24) allocate nothing; "overloaded ops."
# allocates one block per repetition of the 2-vector sum (25 to 30) and nine
# per repetition of the 10-vector sum (31 to 36).
[ "$(wc -l < "$work/allocs")" -eq 72 ] || fail "$(wc -l < "$work/allocs") timer readings, expected 72"
check_stretches 1 24 0
check_stretches 25 30 1000000
check_stretches 31 36 9000000
echo "vecsum-bench: 25 lines in shape, nothing on standard error, allocations as expected"
