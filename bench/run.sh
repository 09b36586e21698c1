#!/usr/bin/env bash
# Runs orvalis_bench of a Release build and prints our rates beside OpenSSL's.
#   bench/run.sh <build dir> [extra benchmark options, e.g. --benchmark_filter=SHA]
# BENCH_MIN_TIME (seconds per benchmark, default 0.1) trades accuracy for time.
set -euo pipefail
if [ $# -lt 1 ]; then
  echo "usage: $0 <release build dir> [benchmark options]" >&2
  exit 2
fi
BUILD=$(cd "$1" && pwd)
shift
HERE=$(cd "$(dirname "$0")" && pwd)
PROGRAM=$BUILD/bench/orvalis_bench
RESULTS=$BUILD/bench/results.json

if [ ! -x "$PROGRAM" ]; then
  echo "No $PROGRAM: no bench/*_bench.cpp yet, or the build was made without -DORVALIS_BENCH=ON." >&2
  exit 0
fi

"$PROGRAM" --benchmark_min_time="${BENCH_MIN_TIME:-0.1}" \
  --benchmark_out="$RESULTS" --benchmark_out_format=json "$@"
echo
python3 "$HERE/report.py" "$RESULTS"
