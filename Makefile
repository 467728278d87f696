# Set-up, build, run, test and measure the player; every target installs what it needs.
JOBS ?= $(shell nproc)
RELEASE := build/release
ASAN := build/asan
BENCHDIR := build/bench-build

.PHONY: run build package test bench screenshots deps test-deps format fuzz

deps:
	@bash scripts/install-deps.sh

test-deps:
	@bash scripts/install-deps.sh test

build: deps
	cmake -S . -B $(RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(RELEASE) -j $(JOBS) --target hufklang

run: build
	./$(RELEASE)/hufklang

# The Debian package: build/release/hufklang_<version>_<arch>.deb
package: build
	cd $(RELEASE) && cpack -G DEB

test: test-deps
	cmake -S . -B $(ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMUSIK_SANITIZE=ON -DMUSIK_TESTS=ON >/dev/null
	cmake --build $(ASAN) -j $(JOBS)
	bash scripts/sound-server.sh ctest --test-dir $(ASAN) -j $(JOBS) --output-on-failure $(CTEST_ARGS)

screenshots: test-deps
	cmake -S . -B $(ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMUSIK_SANITIZE=ON -DMUSIK_TESTS=ON >/dev/null
	cmake --build $(ASAN) -j $(JOBS) --target screenshots
	mkdir -p build/screenshots
	QT_QPA_PLATFORM=offscreen bash scripts/sound-server.sh ./$(ASAN)/screenshots build/screenshots

bench: test-deps
	cmake -S . -B $(BENCHDIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DMUSIK_BENCH=ON >/dev/null
	cmake --build $(BENCHDIR) -j $(JOBS)
	bash scripts/sound-server.sh bash bench/run.sh $(BENCHDIR) build/bench

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

FUZZDIR := build/fuzz
FUZZ_SECONDS ?= 60
fuzz: test-deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZDIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMUSIK_SANITIZE=ON -DMUSIK_FUZZ=ON >/dev/null
	cmake --build $(FUZZDIR) -j $(JOBS) --target $$(cd fuzz && ls fuzz_*.cpp | sed 's/\.cpp$$//')
	bash scripts/fuzz.sh $(FUZZDIR) $(FUZZ_SECONDS)
