#!/usr/bin/env bash
# Checks that CesiumJS in headless Chromium shows each historical photo layer
# of a tilekml document only inside its period. Installs what it needs first:
# Debian's chromium, and the pinned npm packages into node_modules here.
#
#   tools/timeslider/run.sh [DOC.kml]                  (default: fixture.kml)
#   tools/timeslider/run.sh --tool build/tilekml [-- TILEKML-ARGS]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo > /dev/null && sudo -n true 2> /dev/null; then
    sudo -n "$@"
  else
    echo "timeslider: run as root or install $* yourself" >&2
    return 1
  fi
}

if ! command -v chromium > /dev/null && ! command -v chromium-browser > /dev/null; then
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq chromium > /dev/null
fi
for tool in node npm; do
  command -v "$tool" > /dev/null || { echo "timeslider: $tool is needed (Node.js 20.19 or later)" >&2; exit 2; }
done

# npm ci again only when the lock file changed since the last install.
stamp="$here/node_modules/.installed-lock"
if ! cmp -s "$here/package-lock.json" "$stamp" 2> /dev/null; then
  (cd "$here" && npm ci --no-audit --no-fund --loglevel=error)
  cp "$here/package-lock.json" "$stamp"
fi

exec node "$here/check.mjs" "$@"
