#!/usr/bin/env bash
# Tests of the Debian package that `make deb` made in a release tree:
#   - lintian passes (errors and warnings fail; overrides carry their reasons);
#   - the package holds exactly the files of contents.txt, with their modes and owners;
#   - its Depends holds everything dpkg-shlibdeps computes from its binaries;
#   - installed with apt into a throw-away Debian 12 root (an overlay over a minimal tree that is
#     bootstrapped once and kept in the build tree), the plug-ins load from /usr/lib through
#     JUCE's hosting classes and play audio, for an ordinary user and for root, with the
#     installed presets; removing takes every file of the package away and leaves a user's
#     presets; purging leaves nothing; an upgrade from an earlier version keeps a user's presets.
# Prints one line per check, "summary:" lines with the package's size and the install and
# remove times, and "N passed, N failed" last.
#
# Usage: package-tests.sh <release build folder>
set -uo pipefail

build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb="$build/quendrel_${version}_amd64.deb"
host="$build/tests/package/quendrel_package_host"
writer="$build/tools/presets/quendrel_preset_writer"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/quendrel-package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

passed=0
failed=0
check() {
    local what="$1"
    shift
    if "$@"; then
        echo "ok: $what"
        passed=$((passed + 1))
    else
        echo "FAILED: $what"
        failed=$((failed + 1))
    fi
}
finish() {
    echo "summary: package checks: $passed passed, $failed failed"
    echo "$passed passed, $failed failed"
    [ "$failed" -eq 0 ]
    exit
}

if [ ! -f "$deb" ]; then
    echo "FAILED: no package $deb (run make deb)"
    failed=1
    finish
fi

# The package's paths, modes and owners, one "mode owner path" line each.
listing() {
    dpkg-deb --contents "$1" |
        awk '{ path = $6; for (i = 7; i <= NF; i++) path = path " " $i; print $1, $2, path }'
}
listing "$deb" > "$scratch/contents.txt"

lintian_passes() {
    lintian --fail-on error,warning --display-info "$deb"
}
check "lintian passes" lintian_passes

contents_as_expected() {
    diff -u "$here/contents.txt" "$scratch/contents.txt"
}
check "the package holds exactly the files of contents.txt" contents_as_expected

# Every dependency that dpkg-shlibdeps finds in the binaries is in Depends, as it computed it.
depends_computed() {
    local unpacked="$scratch/unpacked" computed depends entry missing=0
    dpkg-deb --extract "$deb" "$unpacked"
    mkdir -p "$unpacked/debian" && touch "$unpacked/debian/control"
    computed=$(cd "$unpacked" && find usr -type f -name '*.so' -o -type f -path 'usr/bin/*' |
        sed 's/^/-e/' | xargs -d '\n' dpkg-shlibdeps -O 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
    depends=$(dpkg-deb --field "$deb" Depends)
    [ -n "$computed" ] || { echo "dpkg-shlibdeps found no dependency"; return 1; }
    while IFS= read -r entry; do
        if ! grep -qF ", $entry," <<< ", $depends,"; then
            echo "Depends lacks '$entry'"
            missing=1
        fi
    done < <(tr ',' '\n' <<< "$computed" | sed 's/^ *//')
    return "$missing"
}
check "Depends holds what dpkg-shlibdeps computes from the binaries" depends_computed

size=$(stat -c %s "$deb")
installed_size=$(dpkg-deb --field "$deb" Installed-Size)
echo "summary: package $((size / 1024)) KiB, installed $installed_size KiB"

if [ "$(id -u)" -ne 0 ]; then
    echo "FAILED: the install test needs root (a chroot and mounts)"
    failed=$((failed + 1))
    finish
fi

# The throw-away root: a minimal Debian 12 bootstrapped once from this machine's package mirror
# and kept (with its package lists) in the build tree, an overlay over it for each run, and the
# packages apt fetches kept beside it so a second run fetches nothing.
roots="$build/package-root"
base="$roots/bookworm"
archives="$roots/apt-archives"
if [ ! -f "$base/.complete" ]; then
    echo "Bootstrapping a minimal Debian 12 into $base"
    bootstrap_start=$(date +%s)
    rm -rf "$base" "$base.partial"
    mkdir -p "$base.partial"
    sources=/etc/apt/sources.list.d/debian.sources
    [ -f "$sources" ] || sources=/etc/apt/sources.list
    if ! mmdebstrap --mode=root --variant=apt --skip=cleanup/apt/lists bookworm "$base.partial" "$sources" \
        > "$roots/bootstrap.log" 2>&1; then
        tail -20 "$roots/bootstrap.log"
        echo "FAILED: bootstrapping the throw-away root"
        failed=$((failed + 1))
        finish
    fi
    touch "$base.partial/.complete"
    mv "$base.partial" "$base"
    echo "summary: bootstrapped the minimal root in $(($(date +%s) - bootstrap_start)) s, $(du -sm "$base" | cut -f1) MiB"
fi
mkdir -p "$archives/partial"

factory=$("$writer" --print-install-folders | sed -n 1p)
cp "$host" "$scratch/"
# The host's own libraries, which the package does not bring, as dpkg-shlibdeps names them.
host_packages=$(cd "$scratch" && mkdir -p debian && touch debian/control &&
    dpkg-shlibdeps -O -e quendrel_package_host 2>/dev/null | sed -n 's/^shlibs:Depends=//p' |
    tr ',' '\n' | sed 's/^ *//; s/ .*//; s/|.*//' | sort -u | tr '\n' ' ')
# The libraries the framework opens at run time, as named in the binaries.
opened=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO --wildcards '*.so' | strings -a |
    grep -E '^libX[A-Za-z0-9]*\.so\.[0-9]+$' | grep -vx 'libXss.so.1' | sort -u | tr '\n' ' ')

# An earlier release of the same package, for the upgrade.
earlier="$scratch/quendrel_1.0.0_amd64.deb"
dpkg-deb --raw-extract "$deb" "$scratch/earlier"
sed -i 's/^Version: .*/Version: 1.0.0/' "$scratch/earlier/DEBIAN/control"
dpkg-deb --root-owner-group --build "$scratch/earlier" "$earlier" > /dev/null

unshare --mount --propagation private -- "$here/package-root-tests.sh" \
    "$base" "$archives" "$scratch" "$deb" "$earlier" "$factory" "$host_packages" "$opened" \
    > "$scratch/root.log" 2>&1
status=$?
grep -E '^(ok|FAILED|summary): ' "$scratch/root.log" | grep -v '^summary' || true
while read -r line; do echo "$line"; done < <(grep '^summary: ' "$scratch/root.log")
passed=$((passed + $(grep -c '^ok: ' "$scratch/root.log")))
failed=$((failed + $(grep -c '^FAILED: ' "$scratch/root.log")))
if [ "$status" -ne 0 ] && ! grep -q '^FAILED: ' "$scratch/root.log"; then
    tail -30 "$scratch/root.log"
    echo "FAILED: the install test stopped ($status)"
    failed=$((failed + 1))
elif [ "$failed" -ne 0 ]; then
    echo "--- log of the install test"
    cat "$scratch/root.log"
fi
finish
