#!/usr/bin/env bash
# Builds tilekml in the repository's build/ (installing the Debian packages a
# fresh machine lacks for the build) and starts it in the directory it was
# called from, whichever that is; arguments go to the tool, so
# `bash scripts/start.sh --help` shows its usage. JOBS sets the parallel
# build jobs (default: the processors).
set -euo pipefail
# The repository, by whatever path the script was called; with CDPATH
# cleared cd prints nothing into the name.
top=$(CDPATH= cd -- "$(dirname -- "${BASH_SOURCE[0]}")/.." && pwd -P)
packages=(cmake g++ pkg-config libcurl4-openssl-dev libsqlite3-dev libspng-dev libturbojpeg0-dev libxml2-dev libminizip-dev zlib1g-dev)
missing=()
for package in "${packages[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi
cmake -S "$top" -B "$top/build" -DTILEKML_TESTS=OFF >/dev/null
cmake --build "$top/build" -j "${JOBS:-$(nproc)}" >/dev/null
exec "$top/build/tilekml" "$@"
