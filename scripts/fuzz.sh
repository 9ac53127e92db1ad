#!/usr/bin/env bash
# Builds the libFuzzer targets with Clang (with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a bounded time on its seed
# corpus in fuzz/corpus/NAME, as many at once as JOBS allows (default: the
# processors this process may run on). FUZZ_SECONDS sets the time per
# target. fuzz/NAME.options, where there is one, holds the target's own
# libFuzzer flags. Every target runs even after one has failed; each ends
# with a line "fuzz target NAME: passed" or "... FAILED", and the exit
# status is 1 when any failed. TILEKML_WERROR=ON makes every compiler
# warning an error.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
jobs=${JOBS:-$(nproc)}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTILEKML_FUZZ=ON -DTILEKML_TESTS=OFF -DTILEKML_SANITIZE=ON \
  -DTILEKML_WERROR="${TILEKML_WERROR:-OFF}" >/dev/null
cmake --build build-fuzz -j "$jobs"

reports=$(mktemp -d)
trap 'rm -rf "$reports"' EXIT

# Runs one target in a fresh copy of its corpus; its report goes to
# $reports/NAME, and a failing target keeps its input and log.
fuzz_one() {
  local name=$1 work options=()
  work=$(mktemp -d)
  cp -r "fuzz/corpus/$name/." "$work/" 2>/dev/null || true
  [ -f "fuzz/$name.options" ] && read -r -a options <"fuzz/$name.options"
  {
    echo "fuzzing $name for ${seconds}s ${options[*]}"
    if (cd "$work" && "$OLDPWD/build-fuzz/fuzz/$name" -max_total_time="$seconds" -print_final_stats=1 \
          -error_exitcode=77 "${options[@]}" . >"$work.log" 2>&1); then
      grep -E '^stat::(number_of_executed_units|average_exec_per_sec)' "$work.log" | tr '\n' ' '
      echo
      echo "fuzz target $name: passed"
      rm -rf "$work" "$work.log"
    else
      tail -50 "$work.log"
      echo "the failing input and the log are kept in $work and $work.log"
      echo "fuzz target $name: FAILED"
    fi
  } >"$reports/$name" 2>&1
}

names=()
for source in fuzz/fuzz_*.cpp; do
  [ -e "$source" ] || continue
  names+=("$(basename "$source" .cpp)")
done
running=0
for name in "${names[@]}"; do
  if ((running >= jobs)); then
    wait -n || true
    running=$((running - 1))
  fi
  fuzz_one "$name" &
  running=$((running + 1))
done
wait || true

status=0
for name in "${names[@]}"; do
  cat "$reports/$name"
  grep -q "^fuzz target $name: passed$" "$reports/$name" || status=1
done
exit "$status"
