#!/usr/bin/env bash
# Times a whole 882-tile run with piped answers (console output to
# /dev/null), times it beside its floor, counts its system calls and reads
# its peak resident memory. The floor (bench/line_floor.c) writes the bytes
# the run leaves (console text, work file, final file) one line per system
# call and computes nothing; it starts with the tool's shared libraries
# loaded, so that both pay the same start-up.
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

# The bytes of one run, for the floor to write.
printf '%s' "$answers" | "$tool" >floor_console.txt
mv bench.kml floor_final.kml
{ cat floor_final.kml; printf '\032'; } >floor_work.km  # the work file: the final file and its end-of-file byte
compiler=$(command -v cc || command -v gcc || true)
if [ -n "$compiler" ] && "$compiler" -O2 -o line_floor "$here/bench/line_floor.c"; then
  preload=$(ldd "$tool" | awk '$2 == "=>" && $3 ~ /^\// {print $3}' | paste -sd: -)
  floor_run() { LD_PRELOAD="$preload" ./line_floor floor_console.txt floor_work.km floor_final.kml >/dev/null; rm -f floor.kml; }
  export -f floor_run
  export preload
  LD_PRELOAD="$preload" ./line_floor floor_console.txt floor_work.km floor_final.kml >/dev/null
  cmp -s floor.kml floor_final.kml || echo "the floor did not write the run's final file"
  rm -f floor.kml
  if have hyperfine; then
    echo "== beside the floor (hyperfine, in turn, 30 runs each)"
    hyperfine --warmup 3 --runs 30 --shell=bash -n tilekml one_run -n floor floor_run 2>/dev/null
  else
    echo "== beside the floor (30 runs each in turn, medians in milliseconds; hyperfine is missing)"
    tool_times=() floor_times=()
    for run in $(seq 30); do
      tool_times+=("$(milliseconds_of one_run)")
      floor_times+=("$(milliseconds_of floor_run)")
    done
    t=$(median "${tool_times[@]}")
    f=$(median "${floor_times[@]}")
    echo "tilekml: $t ms, floor: $f ms, tilekml / floor: $(awk -v t="$t" -v f="$f" 'BEGIN{printf "%.2f", t / f}')"
  fi
else
  echo "== beside the floor: left out (no C compiler)"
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
