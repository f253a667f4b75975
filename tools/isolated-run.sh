#!/usr/bin/env bash
# Runs a command that instantiates the plug-in with the preset folders out of reach: a fresh
# temporary HOME for the user folder, and a private, empty /opt (the common application-data
# folder on Linux) in a mount namespace of its own. Used by the build's LV2 manifest step, the
# format-host tests and the screenshot tools, so none of them touch a real user's presets.
#
# Usage: isolated-run.sh command [arguments...]
# QUENDREL_ISOLATED_HOME, when set, is used as the temporary HOME instead of a new folder.
set -euo pipefail

home="${QUENDREL_ISOLATED_HOME:-}"
cleanup=""
if [ -z "$home" ]; then
    home=$(mktemp -d "${TMPDIR:-/tmp}/quendrel-home.XXXXXX")
    cleanup="$home"
fi
trap '[ -n "$cleanup" ] && rm -rf "$cleanup"' EXIT

if unshare --user --map-root-user --mount true 2>/dev/null; then
    HOME="$home" QUENDREL_ISOLATED=1 unshare --user --map-root-user --mount -- \
        sh -c 'mount -t tmpfs tmpfs /opt && exec "$@"' isolated "$@"
else
    echo "isolated-run: no mount namespace here; refusing to run with the real /opt" >&2
    exit 1
fi
