#!/usr/bin/env bash
# The install test of package-tests.sh, which runs it in a mount namespace of its own: every
# mount below vanishes with it. An overlay over the minimal Debian tree is the throw-away root;
# apt installs, upgrades, removes and purges the package there, and quendrel_package_host loads
# the installed plug-ins as an ordinary user and as root. Prints one "ok:" or "FAILED:" line per
# check and "summary:" lines with the times.
#
# Usage: package-root-tests.sh <base tree> <apt archive cache> <scratch folder> <package>
#            <earlier package> <factory preset folder> <host's packages> <libraries opened at run time>
set -uo pipefail

base="$1" archives="$2" scratch="$3" deb="$4" earlier="$5" factory="$6" host_packages="$7" opened="$8"
root="$scratch/root"

ok() { echo "ok: $1"; }
failed() { echo "FAILED: $1"; }
check() {
    local what="$1"
    shift
    if "$@"; then ok "$what"; else failed "$what"; fi
}

mkdir -p "$scratch/upper" "$scratch/work" "$root"
mount -t overlay overlay -o "lowerdir=$base,upperdir=$scratch/upper,workdir=$scratch/work" "$root" &&
    mount -t proc proc "$root/proc" &&
    mount --rbind /dev "$root/dev" &&
    mount --bind "$archives" "$root/var/cache/apt/archives" || {
    failed "mounting the throw-away root"
    exit 1
}
cp /etc/resolv.conf "$root/etc/resolv.conf"
mkdir -p "$root/tmp/package"
cp "$deb" "$earlier" "$scratch/quendrel_package_host" "$root/tmp/package/"
package="/tmp/package/$(basename "$deb")"

in_root() {
    chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root DEBIAN_FRONTEND=noninteractive "$@"
}
as_musician() {
    chroot --userspec=1000:1000 "$root" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/home/musician USER=musician "$@"
}
# The package lists kept with the tree may be older than the mirror: on a failure, renew them.
apt_get() {
    in_root apt-get -q -y --no-install-recommends "$@" > "$scratch/apt.log" 2>&1 ||
        { in_root apt-get -q update > /dev/null 2>&1 && in_root apt-get -q -y --no-install-recommends "$@" > "$scratch/apt.log" 2>&1; } ||
        { tail -20 "$scratch/apt.log"; return 1; }
}
seconds_since() { awk -v start="$1" -v now="$(date +%s.%N)" 'BEGIN { printf "%.1f", now - start }'; }
status_of() { in_root dpkg-query -W -f='${Status}' quendrel 2> /dev/null; }

# An ordinary user with a preset of their own, which no package operation may touch.
echo "musician:x:1000:1000::/home/musician:/bin/sh" >> "$root/etc/passwd"
echo "musician:x:1000:" >> "$root/etc/group"
user_preset="$root/home/musician/.config/Audio/Presets/Velmora/Quendrel/User/My Sound.preset"
mkdir -p "$(dirname "$user_preset")"
head -c 300 /dev/urandom > "$user_preset"
cp "$user_preset" "$scratch/user-preset"
chown -R 1000:1000 "$root/home/musician"
user_preset_kept() { cmp -s "$user_preset" "$scratch/user-preset"; }

# The package's paths, files and folders apart.
dpkg-deb --contents "$deb" | awk '{ path = $6; for (i = 7; i <= NF; i++) path = path " " $i; print substr($1, 1, 1), substr(path, 2) }' \
    > "$scratch/paths"
# After removal: no file of the package, and a folder of it only where the minimal tree had it,
# another package owns it or something else still lies in it (allow_filled: after a removal,
# which keeps the preset index until the purge).
nothing_left() {
    local allow_filled="$1" kind path left=0
    while read -r kind path; do
        path="${path%/}"
        [ -n "$path" ] && [ -e "$root$path" ] || continue
        [ "$kind" = d ] && [ -d "$base$path" ] && continue
        if [ "$kind" != d ]; then
            echo "left behind: $path"
            left=1
        elif ! in_root dpkg-query -S "$path" > /dev/null 2>&1; then
            if [ "$allow_filled" != yes ] || [ -z "$(ls -A "$root$path")" ]; then
                echo "left behind: $path/"
                left=1
            fi
        fi
    done < "$scratch/paths"
    return $left
}

cached=$(find "$archives" -maxdepth 1 -name '*.deb' | wc -l)
start=$(date +%s.%N)
if apt_get install "$package"; then
    install_time=$(seconds_since "$start")
    ok "apt installs $(basename "$deb") with its dependencies"
else
    failed "apt installs $(basename "$deb") with its dependencies"
    exit 1
fi
check "dpkg finds every installed file as packaged" in_root dpkg --verify quendrel

libraries_found() {
    local elf missing library
    mapfile -t elf < <(in_root dpkg -L quendrel | grep -E '\.so$|^/usr/bin/')
    missing=$(in_root ldd "${elf[@]}" 2>&1 | grep 'not found')
    [ -z "$missing" ] || { echo "$missing"; return 1; }
    for library in $opened; do
        in_root ldconfig -p | grep -qE "^\s$library " || { echo "no $library"; return 1; }
    done
}
check "every library of the binaries, and each X11 library they open ($opened), is installed" libraries_found
check "an ordinary user reads the factory presets" \
    as_musician sh -c 'ls "$1"/*.preset > /dev/null' sh "$factory"

if ! apt_get install $host_packages; then
    failed "installing the test host's libraries: $host_packages"
fi
for user in musician root; do
    run=as_musician
    [ "$user" = root ] && run=in_root
    $run /tmp/package/quendrel_package_host /usr/lib/vst3/Quendrel.vst3 "$factory" > "$scratch/host.log" 2>&1
    host_status=$?
    sed -n "s/^\(ok\|FAILED\): /\1: as $user, /p" "$scratch/host.log"
    if [ "$host_status" -ne 0 ] && ! grep -q '^FAILED: ' "$scratch/host.log"; then
        cat "$scratch/host.log"
        failed "the host ran as $user (exit $host_status)"
    fi
done
# The program as the desktop's menu starts it, as the user, on an X server of this machine:
# its window shows with nothing but the package's dependencies in the root.
if command -v Xvfb > /dev/null && command -v xdotool > /dev/null; then
    display=90
    while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
    Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp > /dev/null 2>&1 &
    xvfb=$!
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
    mkdir -p "$root/tmp/.X11-unix" && mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
    chroot --userspec=1000:1000 "$root" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/home/musician USER=musician \
        DISPLAY=":$display" /usr/bin/quendrel > "$scratch/program.log" 2>&1 &
    program=$!
    check "the program quendrel opens its window for the user" \
        env DISPLAY=":$display" timeout 60 xdotool search --sync --onlyvisible --name '^Quendrel$'
    sleep 2
    check "the program is still running with its window open" kill -0 "$program"
    kill "$program" 2> /dev/null
    wait "$program" 2> /dev/null
    kill "$xvfb"
    wait "$xvfb" 2> /dev/null
    umount "$root/tmp/.X11-unix"
else
    failed "starting the program: Xvfb and xdotool are needed"
fi

index="$(dirname "$(dirname "$factory")")/files.xml"
check "the plug-in run by root wrote its preset index" test -f "$root$index"

start=$(date +%s.%N)
check "apt removes the package" apt_get remove quendrel
remove_time=$(seconds_since "$start")
check "removing leaves no file of the package" nothing_left yes
check "removing leaves the user's own preset alone" user_preset_kept

start=$(date +%s.%N)
check "apt purges the package" apt_get purge quendrel
purge_time=$(seconds_since "$start")
check "dpkg no longer knows the package after the purge" test -z "$(status_of | grep -v not-installed)"
check "purging leaves nothing of the package, the preset index included" nothing_left no
check "purging leaves the user's own preset alone" user_preset_kept

check "apt installs the earlier release" apt_get install "/tmp/package/$(basename "$earlier")"
check "apt upgrades it to $(basename "$deb")" apt_get install "$package"
upgraded() { [ "$(in_root dpkg-query -W -f='${Version}' quendrel)" = "$(dpkg-deb --field "$deb" Version)" ]; }
check "the upgraded package has the new version and every file as packaged" \
    eval 'upgraded && in_root dpkg --verify quendrel'
check "upgrading leaves the user's own preset alone" user_preset_kept
check "apt purges the upgraded package" apt_get purge quendrel
check "nothing is left of it" nothing_left no

echo "summary: apt install ${install_time} s (with its dependencies; $cached packages were in apt's cache before), remove ${remove_time} s, purge ${purge_time} s"
