# The two commands of a fresh machine: `make run` and `make test`.
BUILD_DIR ?= build
CMAKE_FLAGS ?=
CTEST_FLAGS ?=
JOBS ?= $(shell nproc)
# The fuzz targets: their own clang build, each target run for FUZZ_SECONDS, FUZZ_JOBS at once.
FUZZ_BUILD_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= 6
# The whole suite built with AddressSanitizer and UndefinedBehaviorSanitizer.
SANITIZE_BUILD_DIR ?= build-sanitize
SANITIZE_SUPPRESSIONS := $(CURDIR)/.ci/lsan-suppressions.txt
# Not the WebEngine view test yet: Chromium's own code fails AddressSanitizer's new/delete
# size check (new_delete_type_mismatch=0 and leak:libQt6WebEngineCore.so would let it run),
# and then selectionBecomesAHighlight fails in about half the runs: it selects as soon as the
# title matches, which can still be the page being replaced, a race the slower build exposes.
SANITIZE_CTEST_FLAGS ?= -LE webengine
# clazy and clang-tidy over src/ (scripts/lint), from their own clang build.
LINT_BUILD_DIR ?= build-lint

.PHONY: all deps configure build run test test-sanitize fuzz lint lint-qml clean format

all: build

deps:
	scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/src/app/Quillmere

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 600 $(CTEST_FLAGS)

# qmllint over every file of the Quillmere QML module; any warning fails (src/app/qml/.qmllint.ini).
lint-qml:
	test -f $(BUILD_DIR)/build.ninja || cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) --target QuillmereApp_qmllint

# Any report fails the test: UBSan halts, LSan leaks are errors except the system libraries'
# (.ci/lsan-suppressions.txt, which needs the full stacks of the slow unwinder).
test-sanitize: export ASAN_OPTIONS = fast_unwind_on_malloc=0:malloc_context_size=30
test-sanitize: export UBSAN_OPTIONS = halt_on_error=1:print_stacktrace=1
test-sanitize: export LSAN_OPTIONS = suppressions=$(SANITIZE_SUPPRESSIONS):print_suppressions=0
test-sanitize:
	$(MAKE) test BUILD_DIR=$(SANITIZE_BUILD_DIR) CTEST_FLAGS="$(SANITIZE_CTEST_FLAGS)" \
	  CMAKE_FLAGS="-DQUILLMERE_SANITIZE=address,undefined -DQUILLMERE_BUILD_BENCH=OFF $(CMAKE_FLAGS)"

fuzz: deps
	cmake -S . -B $(FUZZ_BUILD_DIR) -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DQUILLMERE_FUZZ=ON -DQUILLMERE_BUILD_TESTS=OFF -DQUILLMERE_BUILD_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(FUZZ_BUILD_DIR) -j $(JOBS) --target fuzzers
	fuzz/run-fuzzers $(FUZZ_BUILD_DIR) $(FUZZ_SECONDS) $(FUZZ_JOBS)

lint: deps
	scripts/lint -B $(LINT_BUILD_DIR) -j $(JOBS)

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_BUILD_DIR) $(FUZZ_BUILD_DIR) $(LINT_BUILD_DIR)
