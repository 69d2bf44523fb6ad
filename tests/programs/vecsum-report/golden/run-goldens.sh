#!/usr/bin/env bash
# run-goldens.sh VECSUM_REPORT GOLDEN_DIR [--record]
#
# Runs vecsum-report on every case of GOLDEN_DIR/cases.txt and compares its
# standard output, standard error, exit status and chart with those recorded
# in GOLDEN_DIR/expected, byte for byte; --record writes them there instead.
# The one thing that depends on the moment, the date a summary or comparison
# is made, is replaced by DATE (the inputs were all taken on 2026-12-20).
set -u
report=$1
golden=$2
record=${3:-}
expected=$golden/expected
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
normalise() {
   perl -pe 's/(\d{4}-\d\d-\d\d)T\d\d:\d\d:\d\d(Z|\+00:00)/$1 eq "2026-12-20" ? $& : "DATE"/ge' "$1"
}
[ "$record" = --record ] && rm -rf "$expected" && mkdir -p "$expected"
failed=0 cases=0
while read -r name args; do
   case $name in '' | '#'*) continue ;; esac
   cases=$((cases + 1))
   rm -rf "$work/run" && mkdir "$work/run" && cp "$golden"/inputs/* "$work/run/"
   mkdir -p "$work/got"
   # shellcheck disable=SC2086 # the arguments are words
   (cd "$work/run" && "$report" $args < /dev/null > "$work/got/$name.out" 2> "$work/got/$name.err")
   echo $? > "$work/got/$name.status"
   [ -f "$work/run/chart.svg" ] && cp "$work/run/chart.svg" "$work/got/$name.svg"
   for file in "$work/got/$name".*; do
      normalise "$file" > "$file.n" && mv "$file.n" "$file"
      if [ "$record" = --record ]; then
         cp "$file" "$expected/"
      elif ! cmp -s "$file" "$expected/$(basename "$file")"; then
         echo "golden: $name: $(basename "$file") differs:"
         diff "$expected/$(basename "$file")" "$file" | head -20
         failed=1
      fi
   done
   if [ "$record" != --record ]; then
      for file in "$expected/$name".*; do
         [ -f "$work/got/$(basename "$file")" ] || { echo "golden: $name: no $(basename "$file")"; failed=1; }
      done
   fi
done < "$golden/cases.txt"
[ "$cases" -gt 0 ] || { echo "golden: no cases in $golden/cases.txt"; exit 1; }
exit $failed
