# Set-up and everyday commands. Each target does everything it needs on a
# fresh machine (Debian packages included).
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all build test sample bench deps clean

all: build

deps:
	@./.ci/deps

build:
	cmake -S . -B $(BUILD) -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD) -j$(JOBS)

# Builds and runs every test.
test: deps build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

# Builds the program and runs it on the bundled sample export in a scratch
# folder (scratch/sample), where its output files stay.
sample: build
	rm -rf scratch/sample && mkdir -p scratch/sample
	cp examples/data.txt scratch/sample/data.txt
	cd scratch/sample && ../../$(BUILD)/vellorin

# Builds and runs the benchmarks.
bench: build
	cmake --build $(BUILD) -j$(JOBS) --target bench_build
	@for b in $(BUILD)/*_bench; do echo "== $$b"; $$b || exit 1; done

clean:
	rm -rf $(BUILD) scratch
