# The two commands of the README, plus a few helpers. Everything builds in one tree, with
# ccache and two jobs.
BUILD_DIR ?= build
JOBS ?= 2
ARTEFACTS = $(BUILD_DIR)/Quendrel_artefacts/Release

.PHONY: all deps configure build test run install bench artwork screenshots clean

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

# Speed figures: the signal chain, then the preset library's scan of a large library.
bench: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target quendrel_benchmark quendrel_preset_benchmark
	@$(BUILD_DIR)/tools/benchmark/quendrel_benchmark
	@$(BUILD_DIR)/tools/presets/quendrel_preset_benchmark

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
