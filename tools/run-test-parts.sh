#!/usr/bin/env bash
# Runs the given parts of `make test` one after the other, each to the end even when an earlier
# one failed, keeps each part's output in <log folder>/<part>.log and prints a summary: each
# part's result, wall time, ctest's count and the lines the part marked "summary:".
#
# Usage: run-test-parts.sh <log folder> <make target>...
set -uo pipefail

logs="$1"
shift
mkdir -p "$logs"

results=()
failed=0
for part in "$@"; do
    log="$logs/$part.log"
    start=$(date +%s)
    echo "=== make $part"
    ${MAKE:-make} --no-print-directory "$part" 2>&1 | tee "$log"
    status=${PIPESTATUS[0]}
    seconds=$(($(date +%s) - start))

    verdict="passed"
    if [ "$status" -ne 0 ]; then
        verdict="FAILED"
        failed=1
    fi
    counts=$(grep -E '^[0-9]+% tests passed' "$log" | tail -1)
    results+=("$(printf '%-16s %-6s %3dm%02ds  %s' "$part" "$verdict" $((seconds / 60)) $((seconds % 60)) "${counts:-no tests ran}")")
    while IFS= read -r line; do
        results+=("                 ${line#summary: }")
    done < <(grep '^summary: ' "$log")
done

echo
echo "=== make test: summary (logs in $logs)"
printf '%s\n' "${results[@]}"
if [ "$failed" -ne 0 ]; then
    echo "=== make test FAILED"
    exit 1
fi
echo "=== make test passed"
