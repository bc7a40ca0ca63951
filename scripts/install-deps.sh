#!/bin/sh
# Installs the Debian packages that a make target needs, when some are
# missing. As root it runs apt-get itself; otherwise it prints the command
# to run and fails, so that nothing half-built follows.
#   scripts/install-deps.sh run    building and running ovro-host
#   scripts/install-deps.sh test   the whole test suite, the Windows run included
#   scripts/install-deps.sh windows  the Windows cross build and its run under Wine
#   scripts/install-deps.sh bench  the benchmarks and the peer comparison
set -eu

run_packages="cmake ninja-build g++ pkg-config nlohmann-json3-dev libcli11-dev libplplot-dev plplot-driver-cairo libeigen3-dev"
windows_packages="$run_packages g++-mingw-w64-x86-64-posix wine64 python3 python3-pefile python3-mpmath"
test_packages="$windows_packages clang-format libgtest-dev libpng-dev libfontconfig-dev libfreetype-dev python3-mpmath python3-numpy python3-scipy clang libclang-rt-14-dev valgrind"
bench_packages="$run_packages libbenchmark-dev python3 python3-numpy python3-scipy"

case "${1:-run}" in
run) wanted=$run_packages ;;
test) wanted=$test_packages ;;
windows) wanted=$windows_packages ;;
bench) wanted=$bench_packages ;;
*) echo "usage: $0 run|test|windows|bench" >&2; exit 2 ;;
esac

missing=""
for package in $wanted; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $package"
  fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "installing:$missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  # shellcheck disable=SC2086
  apt-get install -y -qq --no-install-recommends $missing
else
  echo "missing Debian packages; run as root:" >&2
  echo "  apt-get install$missing" >&2
  exit 1
fi
