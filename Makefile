# The two commands of the README, plus a few helpers. Everything builds in one tree, with
# ccache and two jobs.
BUILD_DIR ?= build
JOBS ?= 2
ARTEFACTS = $(BUILD_DIR)/Quendrel_artefacts/Release

.PHONY: all deps configure build test run install bench endurance artwork screenshots clean

all: build

deps:
	@tools/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	@cd $(BUILD_DIR) && ctest -j $(JOBS) --output-on-failure

install: build
	@tools/install.sh $(BUILD_DIR)

run: install
	@$(ARTEFACTS)/Standalone/Quendrel

# Speed figures: the signal chain stage by stage, the chain called directly and hosted as VST3
# and LV2 (isolated from real preset folders), then the preset library's scan of a large library.
bench: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target quendrel_benchmark quendrel_hosted_benchmark quendrel_preset_benchmark
	@$(BUILD_DIR)/tools/benchmark/quendrel_benchmark
	@tools/isolated-run.sh $(BUILD_DIR)/tools/benchmark/quendrel_hosted_benchmark
	@$(BUILD_DIR)/tools/presets/quendrel_preset_benchmark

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
	@rm -rf $(BUILD_DIR)
