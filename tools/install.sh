#!/usr/bin/env bash
# Installs the built plug-in for the current user: the VST3 into ~/.vst3 and the LV2 into
# ~/.lv2, replacing earlier copies.
set -euo pipefail

build_dir="${1:-build}"
artefacts="$build_dir/Quendrel_artefacts/Release"

install_bundle() {
    local source="$1" destination_folder="$2"
    mkdir -p "$destination_folder"
    rm -rf "$destination_folder/$(basename "$source")"
    cp -R "$source" "$destination_folder/"
    echo "Installed $destination_folder/$(basename "$source")"
}

install_bundle "$artefacts/VST3/Quendrel.vst3" "$HOME/.vst3"
install_bundle "$artefacts/LV2/Quendrel.lv2" "$HOME/.lv2"
