# Thin wrapper for the README's commands; the build itself is CMake.
#   make demo   build, then run the example patch with ovro-host
#   make test   build and run every test
#   make test-windows   cross-build the Windows module and host, check them, run them under Wine
.PHONY: demo test test-windows build-release build-dev

demo: build-release
	./build/release/bin/ovro-host examples/demo.ovro

test:
	./scripts/install-deps.sh test
	cmake --preset dev
	cmake --build --preset dev
	ctest --preset dev

test-windows:
	./scripts/install-deps.sh windows
	./tests/windows/run.sh

build-release:
	./scripts/install-deps.sh run
	cmake --preset release
	cmake --build --preset release
