#!/usr/bin/env bash
# Times the image work of a Garmin run beside ImageMagick for the same
# blocks of the same tile files, in one session: 14 x 7 map-like PNG tiles
# at zoom 16 make 8 blocks (4 x 4 tiles, smaller at the south and east
# edges). Ours decodes, composes, resamples to even latitude and encodes
# baseline JPEG at quality 85 (bench/garmin_blocks); ImageMagick's is
# `montage` of each block's tiles and `convert` to baseline JPEG at the same
# quality, without resampling. hyperfine runs them in turn and prints the
# ratio.
# Usage: bench/garmin_vs_imagemagick.sh [path/to/garmin_blocks]
#        (default: build-bench/bench/garmin_blocks)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/bench/measuring_tools.sh"
install_measuring_tools hyperfine montage

blocks=$(realpath "${1:-$here/build-bench/bench/garmin_blocks}")
have montage || { echo "ImageMagick (montage, convert) is needed"; exit 1; }
enter_work_directory

zoom=16 x0=58192 y0=25798 columns=14 rows=7 quality=85

# Tiles like a topographic map's: a pale ground, contour lines, roads with
# casings and building blocks, drawn at random from a fixed seed, as
# 8-bit RGB PNGs.
RANDOM=16
for ((row = 0; row < rows; row++)); do
  mkdir -p "tiles/$((y0 + row))"
  for ((column = 0; column < columns; column++)); do
    draw=()
    for ((i = 0; i < 6; i++)); do
      draw+=(-stroke '#c8a070' -strokewidth 1 -fill none
        -draw "bezier 0,$((RANDOM % 256)) 128,$((RANDOM % 256)) 255,$((RANDOM % 256))")
    done
    for ((i = 0; i < 3; i++)); do
      line="line $((RANDOM % 256)),0 $((RANDOM % 256)),255"
      draw+=(-stroke '#909090' -strokewidth 7 -draw "$line" -stroke '#ffffff' -strokewidth 5 -draw "$line")
    done
    for ((i = 0; i < 12; i++)); do
      bx=$((RANDOM % 240)) by=$((RANDOM % 240))
      draw+=(-stroke none -fill '#d8c8b8' -draw "rectangle $bx,$by $((bx + 6 + RANDOM % 10)),$((by + 6 + RANDOM % 10))")
    done
    convert -size 256x256 xc:'#f2efe6' "${draw[@]}" "PNG24:tiles/$((y0 + row))/$((x0 + column)).png"
  done
done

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

ours="$blocks tiles $zoom $x0 $y0 $columns $rows $quality ours"
theirs="sh imagemagick_blocks.sh"
$ours && $theirs
echo "blocks: ours $(ls ours | wc -l), ImageMagick's $(ls magick | wc -l)"

if have hyperfine; then
  hyperfine --warmup 2 --runs 10 -n ours "$ours" -n imagemagick "$theirs" 2>/dev/null
else
  echo "hyperfine is missing: 10 runs of each in turn, medians in milliseconds"
  ours_times=() theirs_times=()
  for run in $(seq 10); do
    ours_times+=("$(milliseconds_of $ours)")
    theirs_times+=("$(milliseconds_of $theirs)")
  done
  median() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END{print v[int((NR + 1) / 2)]}'; }
  o=$(median "${ours_times[@]}") t=$(median "${theirs_times[@]}")
  echo "ours: $o ms, ImageMagick: $t ms, ours / ImageMagick: $(awk -v o="$o" -v t="$t" 'BEGIN{printf "%.3f", o / t}')"
fi
