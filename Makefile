# The two commands of the README, plus a few helpers. Each build tree builds with ccache and two
# jobs: build/ (Release, what users get), build-sanitizers/ (clang with the address and
# undefined-behaviour sanitizers, and the fuzz programs) and build-tsan/ (clang with the thread
# sanitizer, for the programs in TSAN_TESTS).
BUILD_DIR ?= build
SANITIZER_DIR ?= build-sanitizers
TSAN_DIR ?= build-tsan
JOBS ?= 2
# Seconds that each fuzz program fuzzes in `make test`, after replaying its committed corpus.
FUZZ_SECONDS ?= 60
# The test programs that the thread-sanitizer tree builds and runs, and how long its stress test
# plays audio, host and preset library against each other.
TSAN_TESTS ?= stress_tests engine_tests
STRESS_SECONDS ?= 30
ARTEFACTS = $(BUILD_DIR)/Quendrel_artefacts/Release

CLANG = -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo
empty :=
space := $(empty) $(empty)
TSAN_LABELS = ^($(subst $(space),|,$(strip $(TSAN_TESTS))))$$

.PHONY: all deps configure build test run install install-user deb bench endurance artwork screenshots clean \
	test-release test-package test-sanitizers test-fuzz test-tsan configure-sanitizers build-sanitizer-tree \
	configure-tsan

all: build

deps:
	@tools/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# Every part runs even when an earlier one fails; the summary at the end says which failed.
test: deps
	@tools/run-test-parts.sh $(BUILD_DIR)/test-logs test-release test-package test-sanitizers test-fuzz test-tsan

test-release: build
	@cd $(BUILD_DIR) && ctest -j $(JOBS) --output-on-failure

# The Debian package of the release tree: lintian, its exact contents, and an install, upgrade,
# removal and purge with apt in a throw-away Debian 12 root that loads the installed plug-ins.
test-package: deb
	@tests/package/package-tests.sh $(BUILD_DIR)

configure-sanitizers: deps
	@cmake -S . -B $(SANITIZER_DIR) $(CLANG) -DQUENDREL_SANITIZE=address,undefined -DQUENDREL_FUZZING=ON \
		-DQUENDREL_FUZZ_SECONDS=$(FUZZ_SECONDS)

build-sanitizer-tree: configure-sanitizers
	@cmake --build $(SANITIZER_DIR) -j $(JOBS)

test-sanitizers: build-sanitizer-tree
	@cd $(SANITIZER_DIR) && ctest -j $(JOBS) --output-on-failure -LE '^fuzz$$'

# Prints how many inputs each fuzz program ran, as "summary:" lines for `make test`.
test-fuzz: build-sanitizer-tree
	@cd $(SANITIZER_DIR) && ctest -j $(JOBS) --output-on-failure -L '^fuzz$$'; status=$$?; \
	awk '/^[0-9]+\/[0-9]+ Test: Fuzz\..*\.Fuzzing$$/ { name = $$3 } \
	     /^Done [0-9]+ runs in/ && name { print "summary: " name ": " $$2 " inputs in " $$5 " s"; name = "" }' \
	    Testing/Temporary/LastTest.log; exit $$status

configure-tsan: deps
	@cmake -S . -B $(TSAN_DIR) $(CLANG) -DQUENDREL_SANITIZE=thread

test-tsan: configure-tsan
	@cmake --build $(TSAN_DIR) -j $(JOBS) --target $(TSAN_TESTS)
	@cd $(TSAN_DIR) && QUENDREL_STRESS_SECONDS=$(STRESS_SECONDS) ctest -j $(JOBS) --output-on-failure -L '$(TSAN_LABELS)'

install: build
	@tools/install.sh $(BUILD_DIR)

# The plug-ins in ~/.vst3 and ~/.lv2 and the program in ~/.local/bin, without root; the shared
# factory and artist presets need root (`make install`) or the package.
install-user: build
	@tools/install.sh $(BUILD_DIR) --user

# One Debian package of what the release tree built (packaging/CMakeLists.txt), in $(BUILD_DIR).
deb: build
	@cd $(BUILD_DIR) && cpack --config CPackConfig.cmake

run: install
	@$(ARTEFACTS)/Standalone/Quendrel

# Speed figures: the signal chain stage by stage, the alias table of both qualities, the chain
# called directly and hosted as VST3 and LV2 (isolated from real preset folders), what each
# further hosted instance costs with none, 2,000 and 10,000 presets, then the preset library's
# scan of a large library.
bench: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target quendrel_benchmark quendrel_alias_table quendrel_hosted_benchmark \
		quendrel_preset_benchmark quendrel_state_restore_benchmark quendrel_instance_benchmark
	@$(BUILD_DIR)/tools/benchmark/quendrel_benchmark
	@$(BUILD_DIR)/tools/benchmark/quendrel_alias_table
	@tools/isolated-run.sh $(BUILD_DIR)/tools/benchmark/quendrel_hosted_benchmark
	@tools/isolated-run.sh $(BUILD_DIR)/tools/benchmark/quendrel_instance_benchmark
	@$(BUILD_DIR)/tools/presets/quendrel_preset_benchmark
	@$(BUILD_DIR)/tools/benchmark/quendrel_state_restore_benchmark

# An hour of audio through the built VST3 with automation, state restores and preset loads:
# output bounded, no allocation on the audio thread, memory flat. Not part of `make test`.
endurance: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target quendrel_endurance
	@tools/isolated-run.sh $(BUILD_DIR)/tests/hosting/quendrel_endurance

# Redraws every embedded image into assets/; commit the result.
artwork: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target quendrel_artwork
	@$(BUILD_DIR)/tools/artwork/quendrel_artwork assets

screenshots: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target quendrel_screenshot Quendrel_Standalone quendrel_preset_writer quendrel_factory_presets
	@$(BUILD_DIR)/tools/quendrel_screenshot $(BUILD_DIR)/screenshots
	@tools/screenshot/capture-standalone.sh $(ARTEFACTS)/Standalone/Quendrel $(BUILD_DIR)/screenshots/standalone.png $(BUILD_DIR)

clean:
	@rm -rf $(BUILD_DIR) $(SANITIZER_DIR) $(TSAN_DIR)
