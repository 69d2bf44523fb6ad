#!/usr/bin/env bash
# include-graph.sh ROOT: the includes between the programs' folders point one
# way. Into vecsum-bench's folder (the benchmark) only from the one unit of
# each tool that measures; out of it into no other program; and within
# vecsum-report only down its layers:
#   system < statistics < input < runs < summary < output < compare < (top)
# (a folder may include itself; the top, main.cpp and the commands, anything).
set -u
root=$1
cd "$root" || exit 1
failed=0
fail() { echo "include-graph: $*"; failed=1; }
includes() { grep -rHn --include='*.h' --include='*.cpp' '^#include "programs/' "$@"; }

measuring='programs/vecsum-bench/|programs/vecsum-styles/main.cpp|programs/vecsum-report/runs/Measurement.cpp'
while IFS= read -r line; do
   file=${line%%:*}
   [[ $file =~ ^($measuring) ]] || fail "$line: only the measuring unit of a tool includes the benchmark"
done < <(includes programs | grep '"programs/vecsum-bench/')

while IFS= read -r line; do
   fail "$line: the benchmark includes no other program"
done < <(includes programs/vecsum-bench | grep -v -e '"programs/vecsum-bench/' -e '"programs/common/')

rank() {
   case $1 in
      system) echo 1 ;; statistics) echo 2 ;; input) echo 3 ;; runs) echo 4 ;;
      summary) echo 5 ;; output) echo 6 ;; compare) echo 7 ;; *) echo 9 ;;
   esac
}
checked=0
while IFS= read -r line; do
   file=${line%%:*}
   target=${line#*\"programs/vecsum-report/}
   target=${target%\"*}
   from=${file#programs/vecsum-report/}
   [[ $from == */* ]] && from=${from%%/*} || from=top
   [[ $target == */* ]] && to=${target%%/*} || to=top
   checked=$((checked + 1))
   if [ "$from" != "$to" ] && [ "$(rank "$from")" -le "$(rank "$to")" ]; then
      fail "$line: $from/ includes $to/, a layer above it"
   fi
done < <(includes programs/vecsum-report | grep '"programs/vecsum-report/')
[ "$checked" -gt 0 ] || fail "no includes within vecsum-report found"
exit $failed
