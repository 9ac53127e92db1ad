#!/usr/bin/env bash
# Builds the libFuzzer targets with Clang (with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a bounded time on its seed
# corpus in fuzz/corpus/NAME. FUZZ_SECONDS sets the time per target, JOBS
# the parallel build jobs. Every target runs even after one has failed;
# each ends with a line "fuzz target NAME: passed" or "... FAILED", and the
# exit status is 1 when any failed. fuzz/NAME.options, where there is one,
# holds the target's own libFuzzer flags. TILEKML_WERROR=ON makes every compiler
# warning an error.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTILEKML_FUZZ=ON -DTILEKML_TESTS=OFF -DTILEKML_SANITIZE=ON \
  -DTILEKML_WERROR="${TILEKML_WERROR:-OFF}" >/dev/null
cmake --build build-fuzz -j "${JOBS:-$(nproc)}"
status=0
for source in fuzz/fuzz_*.cpp; do
  [ -e "$source" ] || continue
  name=$(basename "$source" .cpp)
  work=$(mktemp -d)
  cp -r "fuzz/corpus/$name/." "$work/" 2>/dev/null || true
  # fuzz/NAME.options holds a target's own libFuzzer flags, if it has any.
  options=()
  [ -f "fuzz/$name.options" ] && read -r -a options <"fuzz/$name.options"
  echo "fuzzing $name for ${seconds}s ${options[*]}"
  if (cd "$work" && "$OLDPWD/build-fuzz/fuzz/$name" -max_total_time="$seconds" -print_final_stats=0 \
        -error_exitcode=77 "${options[@]}" . >"$work.log" 2>&1); then
    tail -1 "$work.log"
    echo "fuzz target $name: passed"
  else
    tail -50 "$work.log"
    echo "the failing input and the log are kept in $work and $work.log"
    echo "fuzz target $name: FAILED"
    status=1
    continue
  fi
  rm -rf "$work" "$work.log"
done
exit "$status"
