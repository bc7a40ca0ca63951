#!/bin/sh
# Runs ovro-host under valgrind memcheck on the examples and on the scripts
# beside this one, then the test programs that drive the modules, OvroAPI and
# the host's parts (those of tests/module, tests/api, tests/host, tests/plot
# and tests/draskel), which also keep the host allocator's account; fails on any
# memory error or any definite, indirect or possible leak. The numerical
# core's unit tests are left to the sanitizer build: their long double
# references have only double precision under valgrind.
#   tests/valgrind/run.sh [BUILD_DIR]   (default build/dev, already built)
set -eu
cd "$(dirname "$0")/../.."
build=${1:-build/dev}
here=tests/valgrind
host="$build/bin/ovro-host"
if [ ! -x "$host" ]; then
  echo "no $host: build $build first" >&2
  exit 2
fi

memcheck="valgrind --tool=memcheck --quiet --error-exitcode=99 --leak-check=full
  --show-leak-kinds=definite,indirect,possible --errors-for-leak-kinds=definite,indirect,possible
  --track-origins=yes --suppressions=$here/gtest.supp"

names=""
# check STATUS_WANTED NAME COMMAND...: runs in the background; valgrind's own
# status 99 means errors.
check() {
  wanted=$1
  name=$2
  shift 2
  names="$names $name"
  (
    status=0
    # shellcheck disable=SC2086
    $memcheck "$@" >"$build/valgrind-$name.out" 2>"$build/valgrind-$name.err" || status=$?
    echo "$status $wanted" >"$build/valgrind-$name.status"
  ) &
}

check 0 demo "$host" examples/demo.ovro
check 0 demo-json "$host" --json examples/demo.ovro
check 0 every-message "$host" --json "$here/every_message.ovro"
check 1 refusals "$host" "$here/refusals.ovro"
check 0 design "$host" --json "$here/design.ovro"
for folder in module api host plot draskel; do
  for target in "$build/tests/$folder"/CMakeFiles/*.dir; do
    program="$build/bin/$(basename "$target" .dir)"
    if [ -x "$program" ]; then
      check 0 "$(basename "$program")" "$program" --gtest_brief=1
    fi
  done
done
wait

failed=0
runs=0
for name in $names; do
  runs=$((runs + 1))
  read -r status wanted <"$build/valgrind-$name.status"
  if [ "$status" -ne "$wanted" ]; then
    failed=1
    echo "valgrind $name: FAILED (status $status, wanted $wanted)"
    tail -40 "$build/valgrind-$name.err"
  else
    echo "valgrind $name: clean"
  fi
done

if [ $failed -eq 0 ]; then
  echo "valgrind: $runs runs, no error, no leak"
else
  echo "valgrind: $runs runs, FAILURES"
fi
exit $failed
