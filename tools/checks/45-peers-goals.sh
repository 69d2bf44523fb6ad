# The goals of tools/peers-matrix over repeated runs (tools/peers-goals.awk),
# on goal files written here: each cell's median over the runs, of an odd and
# of an even number of runs, against its goal (at most the goal is met), the
# share of the limit kernel's speed of a reduction, and the count of misses
# at 2000 and 5000 elements.
set -euo pipefail
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
header="$(printf 'kernel\tsize\tkind\tagainst\tratio\tgoal')"
run() { # run FILE LINE... : a goal file of the lines (fields separated by |)
  local file="$1"
  shift
  { echo "$header"; printf '%s\n' "$@" | tr '|' '\t'; } > "$scratch/$file"
}
run 1 "axpy|100|other|Eigen VectorXd|1.1000|1.0500" "sum|510|speed|AVX2 kernel|1.2000|1.1111" \
  "dot|2000|other|Eigen VectorXd|1.0000|1.0500" "2 vectors|10|limit|AVX2 kernel|1.3000|1.2500"
run 2 "axpy|100|other|plain loop|1.0000|1.0500" "sum|510|speed|AVX2 kernel|1.0000|1.1111" \
  "dot|2000|other|Eigen VectorXd|1.0800|1.0500" "2 vectors|10|limit|AVX2 kernel|1.2500|1.2500"
run 3 "axpy|100|other|Eigen VectorXd|1.2000|1.0500" "sum|510|speed|AVX2 kernel|1.1500|1.1111" \
  "dot|2000|other|Eigen VectorXd|1.0700|1.0500" "2 vectors|10|limit|AVX2 kernel|1.0000|1.2500"
combine() {
  rm -f "$scratch/counts"
  awk -F'\t' -v compiler=g++ -v build=default -v counts="$scratch/counts" \
    -f tools/peers-goals.awk "$@"
}
expected="g++      default   Goals missed: 3 of 4.
    missed: axpy, size 100: 1.100x the best other (the runs: 1.100x Eigen VectorXd, 1.000x plain loop, 1.200x Eigen VectorXd; goal 1.050x)
    missed: sum, size 510: 87% of the AVX2 kernel's speed (the runs: 83%, 100%, 87%; goal 90%)
    missed: dot, size 2000: 1.070x the best other (the runs: 1.000x Eigen VectorXd, 1.080x Eigen VectorXd, 1.070x Eigen VectorXd; goal 1.050x)"
output="$(combine "$scratch/1" "$scratch/2" "$scratch/3")"
if [ "$output" != "$expected" ] || [ "$(cat "$scratch/counts")" != "1 4 1" ]; then
  echo "tools/peers-goals.awk over three runs: expected" >&2
  echo "$expected" >&2
  echo "got (counts: $(cat "$scratch/counts")):" >&2
  echo "$output" >&2
  exit 1
fi
# Of two runs, the mean of the two: the 2-vector sum at 10, (1.30 + 1.25) / 2,
# misses its goal of 1.25; axpy, 1.05, meets it.
output="$(combine "$scratch/1" "$scratch/2")"
if ! grep -q '^    missed: 2 vectors, size 10: 1.275x the AVX2 kernel (the runs: 1.300x, 1.250x; goal 1.250x)$' <<< "$output" ||
  grep -q 'axpy' <<< "$output" || [ "$(cat "$scratch/counts")" != "3 4 0" ]; then
  echo "tools/peers-goals.awk over two runs: the medians are wrong:" >&2
  echo "$output" >&2
  exit 1
fi
echo "tools/peers-goals.awk: medians over three and two runs against their goals"
