#!/bin/sh
# Builds the libFuzzer targets with clang (the fuzz preset, build/fuzz) and
# runs each for a bounded time, all four at once, starting from its
# committed corpus in tests/fuzz/corpus/<target>/. Every committed input runs
# first, so an input that once crashed a target keeps guarding against the
# fault. A target with a tests/fuzz/<target>.dict gets those words. New inputs go to build/fuzz/corpus/<target>/, crashes to
# build/fuzz/artifacts/. Prints the executions per target; fails if any
# target crashed, leaked, hung or failed one of its checks.
#   SORVANE_FUZZ_SECONDS  time per target (default 60)
set -eu
cd "$(dirname "$0")/../.."

seconds=${SORVANE_FUZZ_SECONDS:-60}
targets="fuzz_messages fuzz_dictionaries fuzz_design fuzz_host_input"
build=build/fuzz

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

mkdir -p "$build/artifacts"
for target in $targets; do
  rm -rf "$build/corpus/$target"
  mkdir -p "$build/corpus/$target"
  dict=""
  [ -f "tests/fuzz/$target.dict" ] && dict="-dict=tests/fuzz/$target.dict"
  # shellcheck disable=SC2086
  "$build/bin/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len=4096 \
    $dict -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" \
    "$build/corpus/$target" "tests/fuzz/corpus/$target" >"$build/$target.log" 2>&1 &
  eval "pid_$target=$!"
done

failed=0
for target in $targets; do
  if eval "wait \$pid_$target"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/$target.log")
    echo "$target: ${runs:-?} executions in ${seconds} s, no crash"
  else
    failed=1
    echo "$target: FAILED (log: $build/$target.log)"
    grep -v -e '^#' -e 'NEW_FUNC' "$build/$target.log" | tail -40
  fi
done
exit $failed
