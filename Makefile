# Set-up and everyday commands. Each target does everything it needs on a
# fresh machine (Debian packages included).
BUILD ?= build
JOBS ?= $(shell nproc)
# Where `make install` puts bin/vellorin.
PREFIX ?= /usr/local
# The folder `make sample` runs the program in.
SAMPLE ?= scratch/sample
# Extra options for the CMake configure step, e.g. -DVELLORIN_TESTS=OFF.
CMAKE_FLAGS ?=

.PHONY: all build program configure test test-sanitized sample install bench deps deps-build clean

all: build

# What the tests need, and what the build needs.
deps:
	@./.ci/deps

deps-build:
	@./.ci/deps build

configure:
	cmake -S . -B $(BUILD) -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null

# The program with its tests (when GoogleTest is there).
build: deps-build configure
	cmake --build $(BUILD) -j$(JOBS)

# The program alone: $(BUILD)/vellorin.
program: deps-build configure
	cmake --build $(BUILD) -j$(JOBS) --target vellorin

# Builds and runs every test, then names each test that skipped and why.
test: deps build
	cd $(BUILD) && { ctest --output-on-failure --no-tests=error -j$(JOBS); status=$$?; \
	  $(CURDIR)/tests/support/skip_reasons.sh Testing/Temporary/LastTest.log; exit $$status; }

# Every test once more, built with AddressSanitizer and
# UndefinedBehaviorSanitizer in a folder of its own ($(BUILD)-sanitized),
# warnings as errors, the asserts kept. CI runs it after `make test`.
SANITIZED ?= $(BUILD)-sanitized
test-sanitized: deps
	cmake -S . -B $(SANITIZED) -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DVELLORIN_SANITIZE=ON -DVELLORIN_WERROR=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build $(SANITIZED) -j$(JOBS)
	cd $(SANITIZED) && { ctest --output-on-failure --no-tests=error -j$(JOBS); status=$$?; \
	  $(CURDIR)/tests/support/skip_reasons.sh Testing/Temporary/LastTest.log; exit $$status; }

# Builds the program alone and runs it on the bundled sample export in a
# scratch folder ($(SAMPLE)), where its output files stay. The folder is
# started afresh: whatever an earlier run left there goes first.
sample: program
	@echo "Starting $(SAMPLE) afresh: removing it with everything in it."
	rm -rf $(SAMPLE) && mkdir -p $(SAMPLE)
	cp examples/data.txt $(SAMPLE)/data.txt
	cd $(SAMPLE) && $(abspath $(BUILD))/vellorin

# Puts the program on the PATH: $(PREFIX)/bin/vellorin. It builds the
# program only when there is none, so `sudo make install` after a build
# leaves the build folder alone. The list of installed files that CMake
# keeps in the build folder belongs to whoever installed last (root, after
# sudo), so it is removed first and made anew.
install:
	@[ -x $(BUILD)/vellorin ] || $(MAKE) --no-print-directory program
	@rm -f $(BUILD)/install_manifest.txt
	cmake --install $(BUILD) --prefix $(PREFIX) --strip

# Builds and runs the benchmarks.
bench: build
	cmake --build $(BUILD) -j$(JOBS) --target bench_build
	@for b in $(BUILD)/*_bench; do echo "== $$b"; $$b || exit 1; done

clean:
	rm -rf $(BUILD) $(SANITIZED) scratch
