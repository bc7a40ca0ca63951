#!/bin/sh
# Runs ovro-host under valgrind memcheck on the examples and on the scripts
# beside this one, then the module and host stand-in test programs, which
# keep the host allocator's account; fails on any memory error or any
# definite, indirect or possible leak.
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

failed=0
runs=0
# check STATUS_WANTED NAME COMMAND...: valgrind's own status 99 means errors.
check() {
  wanted=$1
  name=$2
  shift 2
  runs=$((runs + 1))
  status=0
  # shellcheck disable=SC2086
  $memcheck "$@" >"$build/valgrind-$name.out" 2>"$build/valgrind-$name.err" || status=$?
  if [ "$status" -ne "$wanted" ]; then
    failed=1
    echo "valgrind $name: FAILED (status $status, wanted $wanted)"
    tail -40 "$build/valgrind-$name.err"
  else
    echo "valgrind $name: clean"
  fi
}

check 0 demo "$host" examples/demo.ovro
check 0 demo-json "$host" --json examples/demo.ovro
check 0 every-message "$host" --json "$here/every_message.ovro"
check 1 refusals "$host" "$here/refusals.ovro"
for program in "$build"/bin/test_*; do
  check 0 "$(basename "$program")" "$program" --gtest_brief=1
done

echo "valgrind: $runs runs, $( [ $failed -eq 0 ] && echo "no error, no leak" || echo "FAILURES" )"
exit $failed
