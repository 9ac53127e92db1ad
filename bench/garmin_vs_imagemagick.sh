#!/usr/bin/env bash
# Times a whole Garmin run from a warm tile cache beside ImageMagick making
# the same images, in one session. The area is the default one (35_40_30
# 139_45_0) at zoom 16 of 標準地図: 33 x 21 tiles from the loopback tile
# server, 54 blocks of 4 x 4 tiles counted from the north-west tile, smaller
# at the south and east edges.
# - ours: `tilekml --garmin`, its cache filled by one run first: the tiles
#   read from the cache, decoded, composed, resampled to even latitude,
#   encoded as baseline JPEG at quality 85 and written into the KMZ;
# - ImageMagick: `montage` of each block's tiles (the same tiles, fetched
#   into files once) and `convert` to baseline JPEG at the same quality,
#   without resampling;
# - the block driver (bench/garmin_blocks): our image work alone, on the
#   same tile files.
# hyperfine runs them in turn and prints the ratios.
# Usage: bench/garmin_vs_imagemagick.sh [build directory]   (default: build-bench)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/bench/measuring_tools.sh"
install_measuring_tools hyperfine montage curl

build=$(realpath "${1:-$here/build-bench}")
have montage || { echo "ImageMagick (montage, convert) is needed"; exit 1; }
enter_work_directory
server_pid=""
trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; rm -rf "$work"' EXIT

coproc SERVER { exec "$build/bench/loopback_tile_server"; }
server_pid=$SERVER_PID
read -r origin <&"${SERVER[0]}"
# The tool fetches from the loopback server only, into a cache of its own.
[[ $origin == http://127.0.0.1:* ]] || { echo "the loopback tile server did not start"; exit 1; }
export TILEKML_TILE_SERVER=$origin XDG_CACHE_HOME=$work/cache

# The default area's tiles at zoom 16, worked out from the standard tile
# formulas (tests/layers/hand_derived_tiles.h).
zoom=16 x0=58192 y0=25798 columns=33 rows=21 quality=85
area=(35_40_30 139_45_0)

# The cache filled, and the tiles as files for ImageMagick and the driver.
TILEKML_CONSOLE_ENCODING=UTF-8 "$build/tilekml" --layer std --garmin --zoom $zoom --jpeg-quality $quality "${area[@]}" filled
for ((row = 0; row < rows; row++)); do
  mkdir -p "tiles/$((y0 + row))"
  for ((column = 0; column < columns; column++)); do
    printf 'url = "%s/xyz/std/%d/%d/%d.png"\noutput = "tiles/%d/%d.png"\n' "$origin" $zoom \
      $((x0 + column)) $((y0 + row)) $((y0 + row)) $((x0 + column))
  done
done >curl.conf
curl -sS --no-progress-meter --fail --parallel --parallel-max 2 -K curl.conf

# One montage and one convert a block, tiles in rows from the north-west.
montage_list() {
  local left=$1 top=$2 width=$3 height=$4 row column
  for ((row = top; row < top + height; row++)); do
    for ((column = left; column < left + width; column++)); do
      printf 'tiles/%d/%d.png ' "$((y0 + row))" "$((x0 + column))"
    done
  done
}
: >imagemagick_blocks.sh
for ((top = 0; top < rows; top += 4)); do
  for ((left = 0; left < columns; left += 4)); do
    width=$((columns - left < 4 ? columns - left : 4)) height=$((rows - top < 4 ? rows - top : 4))
    echo "montage $(montage_list $left $top $width $height)-tile ${width}x$height -geometry +0+0 miff:- |" \
      "convert miff:- -quality $quality -sampling-factor 2x2 -interlace none magick/$top-$left.jpg" >>imagemagick_blocks.sh
  done
done
mkdir -p ours magick

tool="rm -f map.kmz && $build/tilekml -q --layer std --garmin --zoom $zoom --jpeg-quality $quality ${area[*]} map"
driver="$build/bench/garmin_blocks tiles $zoom $x0 $y0 $columns $rows $quality ours"
theirs="sh imagemagick_blocks.sh"
sh -c "$tool" && $driver && $theirs
echo "images: ours $(unzip -Z1 map.kmz | grep -c '^files/.*\.jpg$'), the driver's $(ls ours | wc -l)," \
  "ImageMagick's $(ls magick | wc -l)"

if have hyperfine; then
  hyperfine --warmup 1 --runs 10 -n tilekml "$tool" -n garmin_blocks "$driver" -n imagemagick "$theirs" 2>/dev/null
else
  echo "hyperfine is missing: 10 runs of each in turn, medians in milliseconds"
  tool_run() { sh -c "$tool"; }
  tool_times=() driver_times=() theirs_times=()
  for run in $(seq 10); do
    tool_times+=("$(milliseconds_of tool_run)")
    driver_times+=("$(milliseconds_of $driver)")
    theirs_times+=("$(milliseconds_of $theirs)")
  done
  o=$(median "${tool_times[@]}") d=$(median "${driver_times[@]}") t=$(median "${theirs_times[@]}")
  echo "tilekml: $o ms, garmin_blocks: $d ms, ImageMagick: $t ms"
  echo "tilekml / ImageMagick: $(awk -v o="$o" -v t="$t" 'BEGIN{printf "%.3f", o / t}')," \
    "garmin_blocks / ImageMagick: $(awk -v d="$d" -v t="$t" 'BEGIN{printf "%.3f", d / t}')"
fi
