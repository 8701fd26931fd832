#!/usr/bin/env bash
# Runs one fuzzer for FUZZ_SECONDS (default 30) over its committed seeds and
# what earlier runs found. Any crash, sanitizer report or broken invariant
# fails the run; the input that did it is kept beside the working corpus.
# Usage: fuzz.sh FUZZER SEED_DIR WORK_DIR
set -euo pipefail
fuzzer=$1 seeds=$2 work=$3
mkdir -p "$work/corpus" "$work/crashes"
# New inputs go to the working corpus, never into the seeds.
exec "$fuzzer" -max_total_time="${FUZZ_SECONDS:-30}" -timeout=10 -rss_limit_mb=2048 \
  -max_len=4096 -print_final_stats=1 -artifact_prefix="$work/crashes/" \
  "$work/corpus" "$seeds"
