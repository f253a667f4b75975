#!/usr/bin/env bash
# Starts the standalone app on a virtual X display, with the preset folders out of reach, and
# captures its window to PNG files: as it opens, then with the preset menu open, while the
# preset's name is being edited, and with the info window open (the last three show the whole
# screen, since the menu and the info window are windows of their own).
#
# Usage: capture-standalone.sh <standalone executable> <output.png> [build folder]
# With a build folder, the factory and artist presets that the build generated are installed
# into the private preset folders first. The other pictures are written next to <output.png>,
# named <output>-menu.png, <output>-editing.png and <output>-info.png.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"

# The preset bar's controls, in the editor's pixels (half the bar's artwork): the menu button,
# the name display, the menu's first entry below it, and the info button.
menu_button="366 24"
name_display="700 25"
first_menu_entry="520 52"
info_button="90 23"

click_at() { # window x y [clicks]
    xdotool mousemove --window "$1" "$2" "$3" click --repeat "${4:-1}" --delay 80 1
}

if [ "${1:-}" = "--inside" ]; then
    app="$2"
    output="$3"
    build="${4:-}"
    stem="${output%.png}"

    if [ -n "$build" ]; then
        { read -r factory && read -r artists; } < <("$build/tools/presets/quendrel_preset_writer" --print-install-folders)
        mkdir -p "$factory" "$artists"
        cp -R "$build/presets/Factory/." "$factory/"
        cp -R "$build/presets/Artists/." "$artists/"
    fi

    "$app" >/dev/null 2>&1 &
    pid=$!
    trap 'kill "$pid" 2>/dev/null || true' EXIT

    window=""
    for _ in $(seq 1 100); do
        window="$(xwininfo -root -tree 2>/dev/null | awk '/"Quendrel"/ && $1 ~ /^0x/ { print $1; exit }')"
        [ -n "$window" ] && break
        sleep 0.1
    done

    if [ -z "$window" ]; then
        echo "capture-standalone: no Quendrel window appeared" >&2
        exit 1
    fi

    sleep 2
    import -window "$window" "$output"

    # The editor sits at the bottom of the app's window, under its title and options bar.
    read -r width height < <(xwininfo -id "$window" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }')
    top=$((height - 245))
    left=$(((width - 1163) / 2))
    at() { set -- $1; echo "$((left + $1)) $((top + $2))"; }

    click_at "$window" $(at "$menu_button")
    sleep 0.5
    xdotool mousemove --window "$window" $(at "$first_menu_entry")
    sleep 1
    import -window root "$stem-menu.png"
    xdotool key Escape
    sleep 0.5

    click_at "$window" $(at "$name_display") 2
    sleep 0.5
    xdotool type --delay 60 "Warm Wide-1"
    sleep 0.5
    import -window root "$stem-editing.png"
    xdotool key Escape
    sleep 0.5

    click_at "$window" $(at "$info_button")
    sleep 1.5
    import -window root "$stem-info.png"

    kill "$pid"
    wait "$pid" 2>/dev/null || true
    trap - EXIT
    exit 0
fi

if [ "$#" -lt 2 ] || [ "$#" -gt 3 ]; then
    echo "usage: $0 <standalone executable> <output.png> [build folder]" >&2
    exit 2
fi

app="$(realpath "$1")"
output="$(realpath -m "$2")"
build="${3:+$(realpath "$3")}"
mkdir -p "$(dirname "$output")"

xvfb-run -a -s "-screen 0 1600x1400x24" "$here/../isolated-run.sh" "$here/$(basename "$0")" --inside "$app" "$output" "$build"
echo "$output"
