# The front door. CMake does the work; see CMakePresets.json.
PRESET ?= release
JOBS ?= $(shell nproc)
QUERY ?= examples/loans.xq

.PHONY: build configure run test fuzz bench format lint clean

build: configure
	cmake --build --preset $(PRESET) --parallel $(JOBS)

configure:
	@scripts/install-packages build
	@test -f build/$(PRESET)/build.ninja || cmake --preset $(PRESET)

run: configure
	cmake --build --preset $(PRESET) --parallel $(JOBS) --target korvu
	build/$(PRESET)/korvu "$(QUERY)"

test: build
	ctest --preset $(PRESET) --parallel $(JOBS)

fuzz:
	@scripts/install-packages fuzz
	$(MAKE) test PRESET=fuzz

bench: build
	@scripts/install-packages bench
	bench/compare.py build/$(PRESET)/korvu $(CASES)
	bench/growth.py build/$(PRESET)/korvu $(SHAPES)

format:
	@scripts/install-packages lint
	scripts/format

lint: build
	@scripts/install-packages lint
	scripts/lint build/$(PRESET)

clean:
	rm -rf build
