#!/usr/bin/env bash
# Times a whole offline-KMZ run beside curl fetching the same tiles, from the
# loopback tile server with 10 ms of latency an answer, in one session. The
# run is `tilekml --embed` of the default area (35_40_30 139_45_0) at zoom 16
# of 標準地図: 33 x 21 = 693 tiles, 2 connections, a fresh cache each run, so
# every tile is fetched, decoded to check it, kept in the cache and put in
# the archive. curl fetches the same addresses into files, at most 2
# transfers at once. The fetcher alone (bench/fetch_driver, a fresh cache
# each run) runs beside them. hyperfine runs them in turn and prints the
# ratios.
# Usage: bench/fetch_vs_curl.sh [build directory]   (default: build-bench)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/bench/measuring_tools.sh"
install_measuring_tools hyperfine curl

build=$(realpath "${1:-$here/build-bench}")
enter_work_directory
server_pid=""
trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; rm -rf "$work"' EXIT

coproc SERVER { exec "$build/bench/loopback_tile_server" --latency-ms 10; }
server_pid=$SERVER_PID
read -r origin <&"${SERVER[0]}"
# The tool fetches from the loopback server only, into a cache of its own.
[[ $origin == http://127.0.0.1:* ]] || { echo "the loopback tile server did not start"; exit 1; }
export TILEKML_TILE_SERVER=$origin XDG_CACHE_HOME=$work/cache

# The default area's tiles at zoom 16, worked out from the standard tile
# formulas (tests/layers/hand_derived_tiles.h).
for y in $(seq 25798 25818); do
  for x in $(seq 58192 58224); do echo "/xyz/std/16/$x/$y.png"; done
done >tiles.txt
awk -v origin="$origin" -v dir="$work/files" \
  '{ printf "url = \"%s%s\"\noutput = \"%s/%d.png\"\n", origin, $0, dir, NR }' tiles.txt >curl.conf

run="$build/tilekml -q --layer std --embed --connections 2 --zoom 16-16 35_40_30 139_45_0 map"
fetcher="$build/bench/fetch_driver $origin $work/tiles.txt 2"
baseline="curl -sS --no-progress-meter --fail --parallel --parallel-max 2 -K $work/curl.conf"
fresh_run="rm -rf $work/cache $work/map.kmz"
fresh_files="rm -rf $work/files && mkdir $work/files"

# The server draws and encodes each tile once, at its first request: one
# fetch before the timing, and a run whose archive holds every tile.
sh -c "$fresh_files" && $baseline
sh -c "$fresh_run" && $run
echo "tiles: $(wc -l <tiles.txt) asked, curl's $(ls files | wc -l)," \
  "the archive's $(unzip -Z1 map.kmz | grep -c '^files/.*\.png$')"

if have hyperfine; then
  hyperfine --warmup 1 --runs 10 -p "$fresh_run" -n tilekml "$run" -p "$fresh_run" -n fetch_driver "$fetcher" \
    -p "$fresh_files" -n curl "$baseline"
else
  echo "hyperfine is missing: 10 runs of each in turn, medians in milliseconds"
  fetcher_once() { $fetcher >/dev/null; }
  run_times=() fetcher_times=() curl_times=()
  for i in $(seq 10); do
    sh -c "$fresh_run"
    run_times+=("$(milliseconds_of $run)")
    fetcher_times+=("$(milliseconds_of fetcher_once)")
    sh -c "$fresh_files"
    curl_times+=("$(milliseconds_of $baseline)")
  done
  r=$(median "${run_times[@]}") f=$(median "${fetcher_times[@]}") c=$(median "${curl_times[@]}")
  echo "tilekml: $r ms, fetch_driver: $f ms, curl: $c ms"
  echo "tilekml / curl: $(awk -v r="$r" -v c="$c" 'BEGIN{printf "%.3f", r / c}')," \
    "fetch_driver / curl: $(awk -v f="$f" -v c="$c" 'BEGIN{printf "%.3f", f / c}')"
fi
