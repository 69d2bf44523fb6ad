# The figures of the docs come from tools/regenerate-samples: checks, without
# measuring, that every marked block of README.md, docs/results.md and
# docs/vecsum-report.md is what the script writes from the committed samples,
# and that docs/samples/MANIFEST names the machine, compilers, date and command
# of each sample, and that every sample drawn from saved readings (charts,
# summary, comparison table) is what the current build makes of them. Then
# proves that the checks catch a figure edited by hand, a sample that names no
# date and an edited table, and that the script works: a --quick run
# (few repetitions, about a minute, most of it one run of vecsum-bench) into a
# scratch folder, whose rewritten documents must match its own samples.
# ZKR_SAMPLES_QUICK=0 leaves the --quick run out; ZKR_SAMPLES_CORE=K pins it.
set -euo pipefail
cd "$(dirname "$0")/../.."
script=tools/regenerate-samples
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "30-samples: $*" >&2
  exit 1
}

"$script" --check || fail "the marked blocks or the manifest do not match the samples (see above)"

# A copy of the documents and samples to spoil.
copy() {
  rm -rf "$scratch/copy"
  mkdir -p "$scratch/copy/docs"
  cp README.md "$scratch/copy/"
  cp docs/results.md docs/vecsum-report.md docs/*.txt docs/*.svg "$scratch/copy/docs/"
  cp -r docs/samples "$scratch/copy/docs/"
}
expect_failure() {
  local what="$1" pattern="$2" status=0 message
  message="$("$script" --check --out "$scratch/copy" 2>&1)" || status=$?
  [ "$status" -eq 1 ] || fail "--check passed $what (status $status)"
  grep -q -- "$pattern" <<< "$message" || fail "--check did not name $what: $message"
}
copy
sed -i '0,/^| 2 vectors, dynamic vectors | [0-9.]*/s//&1/' "$scratch/copy/README.md"
cmp -s README.md "$scratch/copy/README.md" && fail "found no figure to spoil in README.md"
expect_failure "a figure of README.md edited by hand" "README.md: a marked block differs"
copy
sed -i '0,/^date: /{/^date: /d}' "$scratch/copy/docs/samples/MANIFEST"
expect_failure "a sample without its date" "names no date"
copy
sed -i 's/<!-- samples:begin chart -->//' "$scratch/copy/README.md"
expect_failure "a block whose markers were taken away" "README.md has no block <!-- samples:begin chart -->"
echo "30-samples: the marked blocks match the samples; a hand-edited figure, an undated sample and a lost marker are caught"

# The samples drawn from saved readings (the charts, the summary and the
# comparison's table) must be what the current build makes of them, but for
# the time a table was made; proved on a copy with a line taken away.
gcc_build=build-samples/gcc
[ -f build/CMakeCache.txt ] && gcc_build=build
"$script" --check-remade --gcc-build "$gcc_build" ||
  fail "a sample drawn from saved readings is not what $gcc_build makes of them (see above)"
copy
sed -i '/^# flags: /d' "$scratch/copy/docs/samples/compare.tsv"
status=0
message="$("$script" --check-remade --gcc-build "$gcc_build" --out "$scratch/copy" 2>&1)" || status=$?
[ "$status" -eq 1 ] || fail "--check-remade passed a compare.tsv without its flags line (status $status)"
grep -q "docs/samples/compare.tsv is not what" <<< "$message" ||
  fail "--check-remade did not name compare.tsv: $message"
echo "30-samples: every sample drawn from saved readings is what $gcc_build makes of them; an edited table is caught"

[ "${ZKR_SAMPLES_QUICK:-1}" = 0 ] && { echo "30-samples: --quick run left out (ZKR_SAMPLES_QUICK=0)"; exit 0; }
builds=()
# Inside tools/run-tests the g++ and clang++ builds are there already.
if [ -f build/CMakeCache.txt ] && [ -f build-clang/CMakeCache.txt ]; then
  builds=(--gcc-build build --clang-build build-clang)
fi
core=(); [ -n "${ZKR_SAMPLES_CORE:-}" ] && core=(--core "$ZKR_SAMPLES_CORE")
before="$(cat README.md docs/*.md docs/*.txt docs/*.svg docs/samples/* | md5sum)"
started=$SECONDS
"$script" --quick --out "$scratch/quick" "${builds[@]}" "${core[@]}" ||
  fail "tools/regenerate-samples --quick failed (see above)"
"$script" --check --out "$scratch/quick" || fail "the documents of the --quick run do not match its samples"
grep -q '^mode: quick$' "$scratch/quick/docs/samples/MANIFEST" || fail "the --quick manifest does not say quick"
date="$(sed -n '/^sample: bench$/,/^$/s/^date: //p' "$scratch/quick/docs/samples/MANIFEST")"
[ -n "$date" ] && grep -qF "$date" "$scratch/quick/README.md" ||
  fail "the README of the --quick run does not show the date of its own vecsum-bench run"
[ "$(cat README.md docs/*.md docs/*.txt docs/*.svg docs/samples/* | md5sum)" = "$before" ] ||
  fail "--quick changed the checkout's documents or samples"
echo "30-samples: tools/regenerate-samples --quick made every sample and rewrote the documents in $((SECONDS - started)) s"
