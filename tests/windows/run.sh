#!/bin/sh
# The Windows check: cross-builds the Windows targets (build/windows) and the
# Linux build they are compared with (build/wincheck-linux), installs the
# Windows build into build/windows-install, checks the PE files of the
# modules, the API library and the host, then runs every example script and
# the scripts here with the installed host under Wine, compares their output
# with the Linux run's, compares the design box's designs of both builds
# (compare_designs.py), checks the install tree and the host's refusal of
# --plot, holds the Windows build's grid evaluation to the 50-digit oracle on
# the same filters as the Linux test suite, and last the README's figures of
# the Windows build to what was measured.
set -eu
cd "$(dirname "$0")/../.."

wine=/usr/lib/wine/wine64
windows=build/windows
linux=build/wincheck-linux

for tool in "$wine" /usr/bin/python3 x86_64-w64-mingw32-g++-posix; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "test-windows: $tool is missing; run scripts/install-deps.sh windows as root" >&2
    exit 1
  fi
done

cmake --preset windows
cmake --build --preset windows
cmake -S . -B "$linux" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSORVANE_BUILD_TESTS=OFF
cmake --build "$linux"

for file in "$windows/bin/OvroAPI.dll" "$windows/lib/OvroAPI.dll.a" \
  "$windows/bin/ovro-host.exe" "$windows/modules/sorvane.ovx64" \
  "$windows/modules/draskel.ovx64" "$windows/bin/grid_oracle_driver.exe"; do
  if [ ! -f "$file" ]; then
    echo "test-windows: the Windows build did not make $file" >&2
    exit 1
  fi
done

# What a user installs, laid out by the install rules; the examples run from
# there below.
installed=build/windows-install
rm -rf "$installed"
cmake --install "$windows" --prefix "$installed"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$windows/CMakeCache.txt")
status=0
/usr/bin/python3 tests/windows/check_pe.py \
  --module "$windows/modules/sorvane.ovx64" --module "$windows/modules/draskel.ovx64" \
  --api "$windows/bin/OvroAPI.dll" \
  --host "$windows/bin/ovro-host.exe" --properties resources/objectproperties.json \
  --version "$version" || status=1

set -- examples/*.ovro
if [ ! -f "$1" ]; then
  echo "test-windows: no example scripts (examples/*.ovro) to run" >&2
  exit 1
fi
# Beside the examples, the inputs that tell the builds' unit values apart.
set -- "$@" tests/windows/*.ovro
# The installed Windows host runs without --modules: its default, modules\
# beside its own bin\ folder, must find the module.
/usr/bin/python3 tests/windows/compare_wine.py \
  --wine "$wine" --prefix "$windows/wineprefix" \
  --linux-host "$linux/bin/ovro-host" --linux-modules "$linux/modules" \
  --windows-host "$installed/bin/ovro-host.exe" \
  "$@" || status=1
# The design box's designs, which the two builds' C libraries round apart.
/usr/bin/python3 tests/windows/compare_designs.py \
  --wine "$wine" --prefix "$windows/wineprefix" \
  --linux-host "$linux/bin/ovro-host" --linux-modules "$linux/modules" \
  --windows-host "$installed/bin/ovro-host.exe" || status=1
/usr/bin/python3 tests/windows/check_install.py \
  --wine "$wine" --prefix "$windows/wineprefix" "$installed" || status=1

# The oracle test runs the Windows driver in the prefix that the comparison
# created, with Wine as quiet and windowless as there.
WINEPREFIX="$(pwd)/$windows/wineprefix"
export WINEPREFIX
env -u DISPLAY -u WAYLAND_DISPLAY WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
  /usr/bin/python3 tests/oracle/oracle_check.py --runner "$wine" \
  --summary "$windows/oracle_summary.json" "$windows/bin/grid_oracle_driver.exe" || status=1
# The README's figures of the Windows build: its oracle errors under Wine and
# the sizes of the module and its debug file.
/usr/bin/python3 tests/readme/check_figures.py --readme README.md --platform wine \
  --oracle "$windows/oracle_summary.json" || status=1
/usr/bin/python3 tests/readme/check_figures.py --readme README.md \
  --module "$windows/modules/sorvane.ovx64" \
  --module-debug "$windows/modules/.debug/sorvane.ovx64.debug" || status=1
"$(dirname "$wine")/wineserver" -k || true
exit $status
