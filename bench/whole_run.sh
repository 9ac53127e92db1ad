#!/usr/bin/env bash
# Times a whole 882-tile run with piped answers (console output to
# /dev/null), counts its system calls and reads its peak resident memory.
# Usage: bench/whole_run.sh [path/to/tilekml]   (default: build-test/tilekml)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

source "$here/bench/measuring_tools.sh"
install_measuring_tools hyperfine strace time

tool=$(realpath "${1:-$here/build-test/tilekml}")
enter_work_directory
answers="35_40_30
139_45_0
bench
"

one_run() { printf '%s' "$answers" | "$tool" >/dev/null; rm -f bench.kml; }
export -f one_run
export tool answers

# 3 runs to warm the caches, then 20 timed ones: mean, fastest, slowest.
timing_loop() {
  local run start times=()
  for run in 1 2 3; do one_run; done
  for run in $(seq 20); do
    start=$(date +%s%N)
    one_run
    times+=("$(( ($(date +%s%N) - start) / 1000 ))")
  done
  printf '%s\n' "${times[@]}" |
    awk '{s += $1; if (NR == 1 || $1 < lo) lo = $1; if ($1 > hi) hi = $1}
         END{printf "  mean %.1f ms, fastest %.1f ms, slowest %.1f ms\n", s / NR / 1000, lo / 1000, hi / 1000}'
}

if have hyperfine; then
  echo "== wall time (hyperfine, 20 runs)"
  hyperfine --warmup 3 --runs 20 --shell=bash 'one_run' 2>/dev/null | sed -n '1,4p'
else
  echo "== wall time (timing loop, 20 runs; hyperfine is missing)"
  timing_loop
fi

if have strace; then
  echo "== system calls (strace -c)"
  printf '%s' "$answers" | strace -c -o syscalls.txt "$tool" >/dev/null
  bytes=$(wc -c < bench.kml | tr -d " ")
  calls=$(awk '$NF=="total"{print $(NF-2)}' syscalls.txt)
  head -12 syscalls.txt
  echo "output file: $bytes bytes; system calls: $calls; per output byte: $(awk -v c="$calls" -v b="$bytes" 'BEGIN{printf "%.3f", c/b}')"
  rm -f bench.kml
else
  echo "== system calls: left out (strace is missing)"
fi

if [ -x /usr/bin/time ]; then
  echo "== peak resident memory"
  printf '%s' "$answers" | /usr/bin/time -f "maximum resident set size: %M KiB" "$tool" >/dev/null
  rm -f bench.kml
else
  echo "== peak resident memory: left out (/usr/bin/time, Debian package time, is missing)"
fi
