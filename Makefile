# Thin wrapper for the README's commands; the build itself is CMake.
#   make demo   build the host and the module only (no tests), then run the
#               example patch with ovro-host and plot it
#   make docs   regenerate the pictures under docs/
#   make test   every check below, one after the other: formatting, the Debug
#               build's tests (differential and oracle included), the
#               sanitizer build's tests, the Windows check, valgrind, fuzzing
#   make test-windows   cross-build the Windows module and host, check them, run them under Wine
#   make bench  optimised build, then the benchmarks and the SciPy peer in rounds, and the table of both
#   make test-asan          every test built with AddressSanitizer and UndefinedBehaviorSanitizer
#   make test-differential  the six lists of random filters against SciPy and NumPy
#   make test-valgrind      ovro-host and the test programs under valgrind memcheck
#   make test-fuzz          each libFuzzer target for about a minute (clang, build/fuzz)
#   make test-alloc-sweep   ovro-host with each allocation of a script failing in
#                           turn, every allocation (make test takes a sample)
#   make fuzz-long          a long campaign of every target on all cores
#                           (FUZZ_SECONDS, default 3600; FUZZ_CORES, default all)
.PHONY: demo docs test test-windows build-release build-dev bench
.PHONY: test-asan test-differential test-valgrind test-fuzz test-dev format-check fuzz-long
.PHONY: test-alloc-sweep

demo: build-release
	./build/release/bin/ovro-host --plot build/demo.png examples/demo.ovro
	@echo "plot of the demo's last filter: build/demo.png"

docs: build-release
	./build/release/bin/ovro-host --plot docs/demo.png examples/demo.ovro >/dev/null
	./build/release/bin/ovro-host --plot docs/testfilter.png \
	  -e "new testfilter sorvane" -e "send testfilter buttertest_double" >/dev/null
	./build/release/bin/ovro-host --plot docs/peaking_eq.png --samplerate 48000 --logfreq \
	  examples/plots/peaking_eq.ovro >/dev/null
	./build/release/bin/ovro-host --plot docs/both_forms.png --overlay examples/plots/bandpass.ovro >/dev/null
	./build/release/bin/ovro-host --plot docs/impulse512.png \
	  -e "new r sorvane" -e "send r 0.01 0 0 -1.883 0.9801" >/dev/null
	./build/release/bin/ovro-host --plot docs/design_bandpass.png --samplerate 48000 \
	  examples/design/bandpass.ovro >/dev/null

test: format-check test-dev test-asan test-windows test-valgrind test-fuzz

format-check:
	./scripts/install-deps.sh test
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

test-dev: build-dev
	ctest --preset dev -j "$$(nproc)"

test-asan:
	./scripts/install-deps.sh test
	cmake --preset asan
	cmake --build --preset asan
	ctest --preset asan -j "$$(nproc)"

test-differential: build-dev
	ctest --preset dev -L differential

SWEEP = /usr/bin/python3 tests/sweep/sweep.py --host build/dev/bin/ovro-host \
  --shim build/dev/lib/failing_malloc.so --modules build/dev/modules \
  --script tests/sweep/sweep.ovro --all --jobs "$$(nproc)"
test-alloc-sweep: build-dev
	$(SWEEP)
	$(SWEEP) -- --json
	$(SWEEP) -- --plot "$(CURDIR)/build/dev/sweep.svg"

test-valgrind: build-dev
	./tests/valgrind/run.sh build/dev

test-fuzz:
	./scripts/install-deps.sh test
	./tests/fuzz/run.sh

FUZZ_SECONDS ?= 3600
FUZZ_CORES ?= $(shell nproc)
fuzz-long:
	./scripts/install-deps.sh test
	SORVANE_FUZZ_SECONDS=$(FUZZ_SECONDS) SORVANE_FUZZ_CORES=$(FUZZ_CORES) ./tests/fuzz/long.sh

build-dev:
	./scripts/install-deps.sh test
	cmake --preset dev
	cmake --build --preset dev

test-windows:
	./scripts/install-deps.sh windows
	./tests/windows/run.sh

build-release:
	./scripts/install-deps.sh run
	cmake --preset release
	cmake --build --preset release

# Ours and the SciPy peer in alternating rounds (bench/rounds.py, which runs
# the peer without the OpenBLAS overrides of some machines, which slow a
# current NumPy); each round's JSON outputs stay under build/bench.
bench:
	./scripts/install-deps.sh bench
	cmake --preset bench
	cmake --build --preset bench
	/usr/bin/python3 bench/rounds.py --ours build/bench/bin/sorvane_bench --out build/bench --rounds 7
