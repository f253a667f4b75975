#!/usr/bin/env bash
# Installs the Debian 12 packages that building, testing and running the plug-in need.
# Only missing packages are installed, so a machine that has everything is left alone.
set -euo pipefail

packages=(
    build-essential cmake pkg-config ccache
    juce-modules-source lv2-dev
    libasound2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxcomposite-dev libxcursor-dev libxext-dev libxinerama-dev libxrandr-dev libxrender-dev
    libxdamage-dev
    libcurl4-gnutls-dev libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    libqrencode-dev zbar-tools
    fonts-dseg
    xvfb xauth x11-utils xdotool imagemagick
    # The Debian package and its tests: lintian, and the minimal Debian root they install it in.
    lintian mmdebstrap
    # The sanitizer and fuzzing trees: clang, its sanitizer runtimes and libFuzzer, and the
    # symbolizer that puts file and line into their reports.
    clang-14 libclang-rt-14-dev llvm-14
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
        sudo="sudo"
    else
        echo "These packages are missing and installing them needs root: ${missing[*]}" >&2
        exit 1
    fi
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
