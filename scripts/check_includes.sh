#!/usr/bin/env bash
# Checks that the folders of the code (those under src/, and catalogue/,
# fuzz/ and bench/ beside it) include each other in one direction only: a
# folder may include folders of a lower rank, never one of its own rank or
# above, and no two folders include each other. A file includes its own
# folder's files by their bare name. Exits non-zero and names every
# offending file and include.
set -euo pipefail
cd "$(dirname "$0")/.."

# Top to bottom; folders on one line share a rank.
# The message catalogue is a plug-in of its own: it stands on the error
# codes and the code page alone.
# The benchmarks may run the tests' own support (the loopback tile server),
# which stands above every folder of the tool.
ranks=(
  "main.cpp fuzz bench"
  "support"
  "overlay"
  "cli"
  "layers"
  "fetch"
  "imagery"
  "run"
  "console files"
  "numeric"
  "catalogue"
  "values"
  "errors"
)
declare -A rank
for i in "${!ranks[@]}"; do
  for folder in ${ranks[$i]}; do rank[$folder]=$i; done
done

failed=0
declare -A edges
while IFS= read -r hit; do
  file=${hit%%:*}
  target=$(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' <<<"${hit#*:}")
  [[ -n $target ]] || continue
  relative=${file#src/}
  from=${relative%%/*}
  to=${target%%/*}
  [[ $target == */* ]] || to=$from
  [[ $from == "$to" ]] && continue
  for folder in "$from" "$to"; do
    if [[ -z ${rank[$folder]+set} ]]; then
      echo "$file: #include \"$target\": folder $folder has no rank in scripts/check_includes.sh"
      failed=1
      continue 2
    fi
  done
  edges["$from $to"]=1
  if ((rank[$to] == rank[$from])); then
    echo "$file: #include \"$target\": $from and $to are of the same rank"
    failed=1
  elif ((rank[$to] < rank[$from])); then
    echo "$file: #include \"$target\": $from may not include $to, which is above it"
    failed=1
  fi
done < <(grep -rHn --include='*.h' --include='*.cpp' '#[[:space:]]*include[[:space:]]*"' src catalogue fuzz bench |
           cut -d: -f1,3-)

for edge in "${!edges[@]}"; do
  read -r from to <<<"$edge"
  if [[ -n ${edges["$to $from"]+set} && $from < $to ]]; then
    echo "$from and $to include each other"
    failed=1
  fi
done

if ((failed)); then
  echo "include check failed: see the order in scripts/check_includes.sh and the README"
  exit 1
fi
echo "includes: every folder includes only folders below it"
