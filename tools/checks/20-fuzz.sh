# Builds the fuzz targets (fuzz/: libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer, clang++): the object file loaders, the
# reader of vecsum-report's inputs with the save-then-reload round trip of
# what it accepts, and vecsum-report's outputs of any texts and readings
# (every JSON document parses, every SVG chart is well-formed). Runs them side by side, each for ZKR_FUZZ_SECONDS (60 by
# default). A crash, a leak, a sanitizer report, a broken check of the
# harness, a slow input or too much memory fails the check; the input that
# did it is kept in build-tests/fuzz/artifacts/. The corpora grow in
# build-tests/fuzz/corpus/ from run to run. The build folder that
# tools/run-tests passes does not matter here: the fuzz targets are a build
# of their own.
set -euo pipefail
seconds="${ZKR_FUZZ_SECONDS:-60}"
build=build-tests/fuzz
targets=(fuzz_object fuzz_array fuzz_vector fuzz_readings fuzz_outputs)
# The seeds (make_seeds writes both folders) and the dictionary of each target.
declare -A seeds=([fuzz_object]=object-files [fuzz_array]=object-files [fuzz_vector]=object-files
  [fuzz_readings]=readings [fuzz_outputs]=outputs)
declare -A dictionaries=([fuzz_object]=zkr [fuzz_array]=zkr [fuzz_vector]=zkr
  [fuzz_readings]=readings [fuzz_outputs]=readings)

cmake -S fuzz -B "$build" -DCMAKE_CXX_COMPILER=clang++ > /dev/null
cmake --build "$build" -j "$(nproc)" > /dev/null

rm -rf "$build/seeds" "$build/logs" "$build/artifacts"
mkdir -p "$build/seeds" "$build/logs"
"$build/make_seeds" "$build/seeds"

export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
# Reports with function names and lines: the sanitizers look for an
# unversioned llvm-symbolizer in PATH, which llvm-14 alone does not provide.
if ! command -v llvm-symbolizer > /dev/null && [ -x /usr/lib/llvm-14/bin/llvm-symbolizer ]; then
  export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-14/bin/llvm-symbolizer
fi
pids=()
for target in "${targets[@]}"; do
  mkdir -p "$build/corpus/$target" "$build/artifacts/$target"
  "$build/$target" "$build/corpus/$target" "$build/seeds/${seeds[$target]}" \
    -dict="fuzz/${dictionaries[$target]}.dict" -max_len=16384 -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/artifacts/$target/" \
    > "$build/logs/$target.log" 2>&1 &
  pids+=("$!")
done

failed=0
for i in "${!targets[@]}"; do
  target="${targets[$i]}"
  log="$build/logs/$target.log"
  status=0
  wait "${pids[$i]}" || status=$?
  # The final coverage line: only a run that fuzzed to its end prints it.
  summary="$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" || true)"
  if [ "$status" -ne 0 ] || [ -z "$summary" ] ||
    grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:' "$log" ||
    [ -n "$(ls -A "$build/artifacts/$target")" ]; then
    failed=1
    echo "$target FAILED (exit status $status); the end of $log:"
    tail -n 60 "$log"
    # A broken check of the harness names itself and its case on two lines,
    # which a long case may have pushed out of the tail.
    grep -A1 'check failed:' "$log" | cut -c1-400 || true
    echo "kept: $(ls "$build/artifacts/$target")"
    echo "reproduce: $build/$target $build/artifacts/$target/<file>"
  else
    echo "$target: $summary"
    grep -E '^stat::' "$log" | sed 's/^/    /'
  fi
done
exit "$failed"
