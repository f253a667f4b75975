#!/usr/bin/env bash
# Starts the standalone app on a virtual X display, with the preset folders out of reach, and
# captures its window to a PNG file.
#
# Usage: capture-standalone.sh <standalone executable> <output.png>
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"

# The second stage, inside the virtual display and the isolated HOME: waits for the app's
# window, lets it settle, and grabs the window's contents.
if [ "${1:-}" = "--inside" ]; then
    app="$2"
    output="$3"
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
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    trap - EXIT
    exit 0
fi

if [ "$#" -ne 2 ]; then
    echo "usage: $0 <standalone executable> <output.png>" >&2
    exit 2
fi

app="$(realpath "$1")"
output="$(realpath -m "$2")"
mkdir -p "$(dirname "$output")"

xvfb-run -a -s "-screen 0 1400x900x24" "$here/../isolated-run.sh" "$here/$(basename "$0")" --inside "$app" "$output"
echo "$output"
