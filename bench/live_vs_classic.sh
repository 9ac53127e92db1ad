#!/usr/bin/env bash
# Times the default live run (layer std, levels down from 16) beside the
# classic run for the same answers, both from the command line, in one
# session: hyperfine runs them in turn and prints their ratio.
# Usage: bench/live_vs_classic.sh [path/to/tilekml]   (default: build-test/tilekml)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/bench/measuring_tools.sh"
install_measuring_tools hyperfine

tool=$(realpath "${1:-$here/build-test/tilekml}")
enter_work_directory

classic_run() { "$tool" -q 35_40_30 139_45_0 classic </dev/null; rm -f classic.kml; }
live_run() { "$tool" -q --layer std 35_40_30 139_45_0 live </dev/null; rm -f live.kml; }
export -f classic_run live_run
export tool

if have hyperfine; then
  hyperfine --warmup 3 --runs 30 --shell=bash -n live live_run -n classic classic_run 2>/dev/null
else
  echo "hyperfine is missing: 30 runs of each in turn, medians in milliseconds"
  live_times=() classic_times=()
  for run in $(seq 30); do
    live_times+=("$(milliseconds_of live_run)")
    classic_times+=("$(milliseconds_of classic_run)")
  done
  live=$(median "${live_times[@]}")
  classic=$(median "${classic_times[@]}")
  echo "live: $live ms, classic: $classic ms, live / classic: $(awk -v l="$live" -v c="$classic" 'BEGIN{printf "%.3f", l / c}')"
fi
