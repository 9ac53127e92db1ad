#!/usr/bin/env bash
# Times the super-overlay KMZ of the Kanto plain at zoom 11-15 (49,577
# documents, about 50,000 tiles) beside Info-ZIP's zip deflating the same
# documents, unpacked once from the tool's own KMZ into a directory, into
# one archive, in turn in one session. zip runs at -1, its fastest level,
# because that is the level the tool's writer deflates at: the default
# level (6) would compress harder and time the compressor, not the
# writing. zip reads its files from the page cache (warm after the first
# run) while the tool makes every document's text from its plan.
# Usage: bench/superoverlay_vs_zip.sh [path/to/tilekml]   (default: build-bench/tilekml)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/bench/measuring_tools.sh"
install_measuring_tools hyperfine zip unzip time

tool=$(realpath "${1:-$here/build-bench/tilekml}")
enter_work_directory

# Arrays do not reach hyperfine's shells: the arguments go as one string.
export KANTO="--layer std --superoverlay --bbox 35.0,138.5,36.5,140.9 --zoom 11-15"
"$tool" -q $KANTO first </dev/null
mkdir unpacked
unzip -q first.kmz -d unpacked
echo "documents: $(find unpacked -type f | wc -l), the tool's KMZ: $(stat -c %s first.kmz) bytes"

tool_run() { rm -f "$work/tree.kmz"; (cd "$work" && "$tool" -q $KANTO tree </dev/null); }
zip_run() { rm -f "$work/peer.zip"; (cd "$work/unpacked" && zip -r -q -1 "$work/peer.zip" doc.kml std); }
export -f tool_run zip_run
export tool work

if have hyperfine; then
  hyperfine --warmup 2 --runs 15 --shell=bash -n tilekml tool_run -n "zip -r -1" zip_run 2>/dev/null
else
  echo "hyperfine is missing: 15 runs of each in turn, medians in milliseconds"
  tool_times=() zip_times=()
  for run in $(seq 15); do
    tool_times+=("$(milliseconds_of tool_run)")
    zip_times+=("$(milliseconds_of zip_run)")
  done
  t=$(median "${tool_times[@]}")
  z=$(median "${zip_times[@]}")
  echo "tilekml: $t ms, zip -r -1: $z ms, tilekml / zip: $(awk -v t="$t" -v z="$z" 'BEGIN{printf "%.3f", t / z}')"
fi
echo "archives: tilekml $(stat -c %s tree.kmz) bytes, zip -r -1 $(stat -c %s "$work/peer.zip") bytes"
if [ -x /usr/bin/time ]; then
  rm -f tree.kmz
  /usr/bin/time -f "tilekml peak resident memory: %M KiB" "$tool" -q $KANTO tree </dev/null
fi
