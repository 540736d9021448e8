# The two everyday commands are `make run` and `make test`; both install what
# is missing first.
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
JOBS ?= 2

.PHONY: all deps build run test sanitize-test bench clean format

all: build

deps:
	@bash scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	@cmake --build $(BUILD_DIR) -j$(JOBS)

# Builds pellux and runs the bundled hello-world program.
run: build
	@./$(BUILD_DIR)/pellux run examples/hello.clj

# Builds pellux and passes every unit and end-to-end test (the documentation
# and package tests need groff, man and dpkg-deb too).
test: build
	@bash scripts/install-deps docs package
	@ctest --test-dir $(BUILD_DIR) --output-on-failure -j$(JOBS)

# The same suite under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize-test: deps
	@cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=Debug -DPELLUX_SANITIZE=ON
	@cmake --build $(SANITIZE_DIR) -j$(JOBS)
	@ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j$(JOBS)

# Formats every C++ file of the repository by .clang-format.
format:
	@bash scripts/install-deps format
	@git ls-files '*.cpp' '*.hpp' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR)

# Release build, benchmark inputs and the side-by-side timing table.
bench: deps
	@bash bench/run

# The Debian package, built from the build directory into out/.
.PHONY: package
package: build
	@bash scripts/install-deps package
	@cpack --config $(BUILD_DIR)/CPackConfig.cmake -B out

# Fuzzing with libFuzzer (clang; `scripts/install-deps fuzz` installs it).
# fuzz-regress runs every seed and regression input once; fuzz-smoke then
# fuzzes each target for FUZZ_TIME seconds (default 60), as CI does;
# fuzz-long fuzzes each for FUZZ_TIME seconds (default 1800), one after the
# other, into the kept corpus fuzz/corpus-work/ (start it with nohup ... &).
.PHONY: fuzz-regress fuzz-smoke fuzz-long
fuzz-regress:
	@JOBS=$(JOBS) bash fuzz/run regress
fuzz-smoke:
	@JOBS=$(JOBS) bash fuzz/run smoke
fuzz-long:
	@JOBS=$(JOBS) bash fuzz/run long
