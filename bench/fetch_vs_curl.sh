#!/usr/bin/env bash
# Times a fetch of 400 tiles from the loopback tile server, 10 ms of latency
# an answer, by the fetcher (fetch_driver: 2 connections, every body
# decoded, a fresh cache each run) beside curl fetching the same addresses
# into files with at most 2 transfers at once, in turn in one session.
# Usage: bench/fetch_vs_curl.sh [build directory]   (default: build-bench)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/bench/measuring_tools.sh"
install_measuring_tools hyperfine curl

build=$(realpath "${1:-$here/build-bench}")
work=$(mktemp -d)
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

coproc SERVER { exec "$build/bench/loopback_tile_server" --latency-ms 10; }
server_pid=$SERVER_PID
read -r origin <&"${SERVER[0]}"

# 20 x 20 tiles of 標準地図 at zoom 16 around Tokyo.
for y in $(seq 25800 25819); do
  for x in $(seq 58200 58219); do echo "/xyz/std/16/$x/$y.png"; done
done >"$work/tiles.txt"
awk -v origin="$origin" -v dir="$work/files" \
  '{ printf "url = \"%s%s\"\noutput = \"%s/%d.png\"\n", origin, $0, dir, NR }' "$work/tiles.txt" >"$work/curl.conf"
mkdir -p "$work/files"

fetcher="$build/bench/fetch_driver $origin $work/tiles.txt 2"
baseline="curl -sS --no-progress-meter --fail --parallel --parallel-max 2 -K $work/curl.conf"

if have hyperfine; then
  hyperfine --warmup 1 --runs 10 -n fetcher "$fetcher" -n curl "$baseline"
else
  echo "hyperfine is missing: 10 runs of each in turn, medians in milliseconds"
  fetcher_run() { $fetcher >/dev/null; }
  curl_run() { $baseline; }
  fetcher_times=() curl_times=()
  for run in $(seq 10); do
    fetcher_times+=("$(milliseconds_of fetcher_run)")
    curl_times+=("$(milliseconds_of curl_run)")
  done
  median() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END{print v[int((NR + 1) / 2)]}'; }
  f=$(median "${fetcher_times[@]}")
  c=$(median "${curl_times[@]}")
  echo "fetcher: $f ms, curl: $c ms, fetcher / curl: $(awk -v f="$f" -v c="$c" 'BEGIN{printf "%.3f", f / c}')"
fi
