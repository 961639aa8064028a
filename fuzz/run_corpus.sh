#!/bin/bash
# Runs every fuzz target found in a fuzz build for a few seconds, starting from its
# committed seed corpus (read-only: new inputs go to a scratch folder).
#   fuzz/run_corpus.sh BUILD_DIR [SECONDS]
set -u
build=${1:?usage: run_corpus.sh BUILD_DIR [SECONDS]}
seconds=${2:-5}
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
ran=0
for exe in "$build"/fuzz/fuzz_*; do
    [ -x "$exe" ] || continue
    name=${exe##*/fuzz_}
    mkdir -p "$scratch/$name"
    seeds=()
    [ -d "$here/corpus/$name" ] && seeds=("$here/corpus/$name")
    if "$exe" -max_total_time="$seconds" -rss_limit_mb=2048 -artifact_prefix="$scratch/$name-" \
        "$scratch/$name" "${seeds[@]}" > "$scratch/$name.log" 2>&1; then
        echo "fuzz $name: $(grep -o 'Done [0-9]* runs' "$scratch/$name.log")"
    else
        echo "fuzz $name: FINDING"
        tail -40 "$scratch/$name.log"
        status=1
    fi
    ran=$((ran + 1))
done
[ "$ran" -gt 0 ] || { echo "no fuzz targets in $build/fuzz"; exit 1; }
exit $status
