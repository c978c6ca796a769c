#!/usr/bin/env bash
# One fuzz target under ctest: every kept finding is replayed first (each must now
# pass), then the target runs for a bounded time from its seeds. New inputs go to
# a scratch folder, never into the repository's corpus.
#   run_fuzzer.sh <target> <seed folder> <regression folder> <seconds>
set -euo pipefail
target=$1 seeds=$2 regressions=$3 seconds=$4

shopt -s nullglob
kept=("$regressions"/*)
if ((${#kept[@]})); then
  echo "replaying ${#kept[@]} kept finding(s) from $regressions"
  "$target" "${kept[@]}"
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# -timeout: one input taking this long is a hang; -rss_limit_mb: a leak or a
# runaway allocation. Findings are written to the scratch folder and shown.
"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=3072 -print_final_stats=1 \
  -artifact_prefix="$scratch/" "$scratch" "$seeds"
