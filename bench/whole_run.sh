#!/usr/bin/env bash
# Times a whole 882-tile run with piped answers (console output to
# /dev/null), counts its system calls and reads its peak resident memory.
# Usage: bench/whole_run.sh [path/to/tilekml]   (default: build-test/tilekml)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
for command in hyperfine strace /usr/bin/time; do
  command -v "$command" >/dev/null || { echo "needs $command (Debian: apt-get install hyperfine strace time)"; exit 2; }
done
tool=$(realpath "${1:-$here/build-test/tilekml}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir -p user machine
export XDG_CONFIG_HOME="$work/user" XDG_CONFIG_DIRS="$work/machine" TILEKML_CONSOLE_ENCODING=CP932
answers="35_40_30
139_45_0
bench
"

one_run() { printf '%s' "$answers" | "$tool" >/dev/null; rm -f bench.kml; }
export -f one_run
export tool answers

echo "== wall time (hyperfine, 20 runs)"
hyperfine --warmup 3 --runs 20 --shell=bash 'one_run' 2>/dev/null | sed -n '1,4p'

echo "== system calls (strace -c)"
printf '%s' "$answers" | strace -c -o syscalls.txt "$tool" >/dev/null
bytes=$(wc -c < bench.kml | tr -d ' ')
calls=$(awk '$NF=="total"{print $(NF-2)}' syscalls.txt)
head -12 syscalls.txt
echo "output file: $bytes bytes; system calls: $calls; per output byte: $(awk -v c="$calls" -v b="$bytes" 'BEGIN{printf "%.3f", c/b}')"
rm -f bench.kml

echo "== peak resident memory"
printf '%s' "$answers" | /usr/bin/time -f "maximum resident set size: %M KiB" "$tool" >/dev/null
