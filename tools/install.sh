#!/usr/bin/env bash
# Installs the built plug-in for the current user: the VST3 into ~/.vst3 and the LV2 into
# ~/.lv2, replacing earlier copies. The factory and artist presets that the build generated go
# into the common preset folders, which only root can write on Linux. With --user (`make
# install-user`, no root needed) the standalone program goes into ~/.local/bin as quendrel, and
# the common preset folders are left alone.
#
# Usage: install.sh [build folder] [--user]
set -euo pipefail

build_dir="${1:-build}"
user_only=""
[ "${2:-}" = "--user" ] && user_only=yes
artefacts="$build_dir/Quendrel_artefacts/Release"

install_bundle() {
    local source="$1" destination_folder="$2"
    mkdir -p "$destination_folder"
    rm -rf "$destination_folder/$(basename "$source")"
    cp -R "$source" "$destination_folder/"
    echo "Installed $destination_folder/$(basename "$source")"
}

# The embedded display font's licence must go wherever the font goes: the build puts it into
# each bundle; refuse to install a bundle without it.
for licence in "$artefacts/VST3/Quendrel.vst3/Contents/Resources/licenses/fonts-dseg.txt" \
               "$artefacts/LV2/Quendrel.lv2/licenses/fonts-dseg.txt"; do
    if ! grep -q "OFL-1.1" "$licence" 2>/dev/null; then
        echo "The built bundle lacks the display font's licence: $licence (rebuild)" >&2
        exit 1
    fi
done

install_bundle "$artefacts/VST3/Quendrel.vst3" "$HOME/.vst3"
install_bundle "$artefacts/LV2/Quendrel.lv2" "$HOME/.lv2"
echo "Installed the display font's licence (SIL Open Font License) with each bundle"

if [ -n "$user_only" ]; then
    install -D -m 0755 "$artefacts/Standalone/Quendrel" "$HOME/.local/bin/quendrel"
    echo "Installed $HOME/.local/bin/quendrel"
    echo "The factory and artist presets are shared by every user: 'make install' as root or the package (make deb) installs them"
    exit 0
fi

# Every user's plug-in finds the factory and artist presets in the common application-data
# folder; the built preset writer says where (the same function the plug-in asks) and writes
# nothing but presets into the category folders it renders. Files of the same name are replaced
# and nothing else there is touched; user presets live under the user's own folder and are never
# touched. The plug-in rebuilds its index of the folders when it starts.
writer="$build_dir/tools/presets/quendrel_preset_writer"
{ read -r factory_folder && read -r artists_folder; } < <("$writer" --print-install-folders)
generated="$build_dir/presets"

install_presets() {
    local category="$1" destination="$2"
    (cd "$generated/$category" && find . -type f | sed 's|^\./||') |
        while IFS= read -r file; do
            install -d -m 0755 "$(dirname "$destination/$file")"
            install -m 0644 "$generated/$category/$file" "$destination/$file"
        done
    echo "Installed the $category presets into $destination"
}

if [ ! -d "$generated/Factory" ] || [ ! -d "$generated/Artists" ]; then
    echo "No generated presets in $generated: build first" >&2
    exit 1
fi

# The folders must be readable by every user whatever root's umask is.
umask 022
if mkdir -p "$factory_folder" "$artists_folder" 2>/dev/null && [ -w "$factory_folder" ] && [ -w "$artists_folder" ]; then
    install_presets Factory "$factory_folder"
    install_presets Artists "$artists_folder"
else
    echo "Presets not installed: $factory_folder is not writable; run 'make install' as root to install them" >&2
fi
