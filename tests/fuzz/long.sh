#!/bin/sh
# A long fuzzing campaign: every libFuzzer target at once, each in libFuzzer's
# fork mode on its share of the cores, from its committed corpus in
# tests/fuzz/corpus/<target>/. A crash, leak, hang or failed check is saved
# to build/fuzz/long/artifacts/ and the campaign goes on; new inputs go to
# build/fuzz/long/corpus/<target>/. At the end prints, per target, the
# executions, executions a second, coverage (libFuzzer's cov: and ft:
# counters) and the number of findings, and writes which functions of the
# project the corpus reaches (the committed one and the campaign's), per
# source file, to build/fuzz/long/<target>.functions (libFuzzer's
# -print_coverage); fails if there is any finding.
#   SORVANE_FUZZ_SECONDS  wall time of the campaign (default 3600)
#   SORVANE_FUZZ_CORES    cores shared by the targets (default all)
set -eu
cd "$(dirname "$0")/../.."

seconds=${SORVANE_FUZZ_SECONDS:-3600}
cores=${SORVANE_FUZZ_CORES:-$(nproc)}
targets="fuzz_messages fuzz_dictionaries fuzz_design fuzz_host_input"
build=build/fuzz
out=$build/long
workers=$((cores / 3))
[ "$workers" -ge 1 ] || workers=1

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

mkdir -p "$out/artifacts"
for target in $targets; do
  mkdir -p "$out/corpus/$target"
  dict=""
  [ -f "tests/fuzz/$target.dict" ] && dict="-dict=tests/fuzz/$target.dict"
  # shellcheck disable=SC2086
  "$build/bin/$target" -fork="$workers" -ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1 \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len=4096 $dict \
    -artifact_prefix="$out/artifacts/$target-" \
    "$out/corpus/$target" "tests/fuzz/corpus/$target" >"$out/$target.log" 2>&1 &
done
wait

findings_total=0
for target in $targets; do
  # Fork mode reports "#RUNS: cov: C ft: F corp: N exec/s: E oom/timeout/crash: ...".
  last=$(grep -E '^#[0-9]+: cov:' "$out/$target.log" | tail -1)
  findings=$(find "$out/artifacts" -name "$target-*" | wc -l)
  findings_total=$((findings_total + findings))
  echo "$target ($workers workers, $seconds s): ${last:-no progress line} findings: $findings"
  "$build/bin/$target" -runs=0 -print_coverage=1 -timeout=60 -rss_limit_mb=4096 \
    "$out/corpus/$target" "tests/fuzz/corpus/$target" 2>&1 |
    ./tests/fuzz/function_coverage.py . >"$out/$target.functions"
done
[ "$findings_total" -eq 0 ]
