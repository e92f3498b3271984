# Thin wrapper over CMake. Every target first makes sure the Debian packages are there.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE ?= cmake
FUZZ_SECONDS ?= 5

.PHONY: all deps build demo test bench fuzz package clean

all: build

deps:
	@scripts/install-deps

build: deps
	@$(CMAKE) -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIVRA_TESTS=OFF -DKIVRA_BENCH=OFF >/dev/null
	@$(CMAKE) --build build -j $(JOBS)

demo: build
	@scripts/run-demo

test: deps
	@$(CMAKE) -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DKIVRA_SANITIZE=ON -DKIVRA_WERROR=ON >/dev/null
	@$(CMAKE) --build build-test -j $(JOBS)
	@cd build-test && ctest --output-on-failure -j $(JOBS) --timeout 600

bench: deps
	@$(CMAKE) -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DKIVRA_TESTS=OFF >/dev/null
	@$(CMAKE) --build build-bench -j $(JOBS)
	@scripts/run-benches build-bench/bench

fuzz:
	@scripts/install-deps fuzz
	@CC=clang CXX=clang++ $(CMAKE) -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIVRA_FUZZ=ON -DKIVRA_TESTS=OFF -DKIVRA_BENCH=OFF >/dev/null
	@$(CMAKE) --build build-fuzz -j $(JOBS)
	@scripts/run-fuzzers build-fuzz/fuzz $(FUZZ_SECONDS)

# The Debian package of a Release build: build-package/kivra_VERSION_ARCH.deb.
package:
	@scripts/install-deps package
	@$(CMAKE) -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DKIVRA_TESTS=OFF -DKIVRA_BENCH=OFF >/dev/null
	@$(CMAKE) --build build-package -j $(JOBS)
	@cd build-package && cpack -G DEB

clean:
	rm -rf build build-test build-bench build-fuzz build-package
