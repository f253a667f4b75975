#!/usr/bin/env bash
# Times two builds' chains side by side: runs each build's quendrel_hosted_benchmark (which
# loads that build's own VST3 and LV2) in turn, several rounds, alternating, and prints for
# every row the median over the rounds of each build's figure and the speed-up.
#
# Usage: compare-builds.sh BEFORE_BUILD_DIR AFTER_BUILD_DIR [ROUNDS] [benchmark options...]
set -euo pipefail

before="$1"
after="$2"
rounds="${3:-3}"
shift $(($# < 3 ? $# : 3))
here="$(cd "$(dirname "$0")" && pwd)"
results="$(mktemp -d "${TMPDIR:-/tmp}/quendrel-compare.XXXXXX")"
trap 'rm -rf "$results"' EXIT

for round in $(seq "$rounds"); do
    for build in before after; do
        dir="$before"
        [ "$build" = after ] && dir="$after"
        "$here/../isolated-run.sh" "$dir/tools/benchmark/quendrel_hosted_benchmark" "$@" |
            grep "ns/frame" | sed "s/^/$build|/" >> "$results/rows"
    done
done

# Row key: everything before the figure; figure: the number before "ns/frame".
awk -F'|' '
{
    build = $1; line = $2
    key = line; sub(/ +[0-9.]+ ns\/frame.*/, "", key)
    value = line; sub(/ ns\/frame.*/, "", value); sub(/.* /, "", value)
    if (!(key in seen)) { seen[key] = 1; order[++n] = key }
    figures[build, key] = figures[build, key] " " value
}
function median(list,    values, count, i, j, t) {
    count = split(list, values, " ")
    for (i = 1; i <= count; i++) for (j = i + 1; j <= count; j++)
        if (values[j] + 0 < values[i] + 0) { t = values[i]; values[i] = values[j]; values[j] = t }
    return count % 2 ? values[(count + 1) / 2] : (values[count / 2] + values[count / 2 + 1]) / 2
}
END {
    printf "%-85s %10s %10s %8s\n", "ns per frame (median of the rounds)", "before", "after", "speed-up"
    for (i = 1; i <= n; i++) {
        key = order[i]
        b = median(figures["before", key]); a = median(figures["after", key])
        printf "%-85s %10.2f %10.2f %7.2fx\n", key, b, a, b / a
    }
}' "$results/rows"
