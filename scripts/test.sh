#!/usr/bin/env bash
# Builds tilekml and runs every test. Installs what a fresh machine lacks
# (Debian packages; needs root or sudo for that step only).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build g++ clang clang-format pkg-config libgtest-dev libgmock-dev
          libbenchmark-dev libkml-dev libzip-dev libxml2-utils strace unzip libclang-rt-dev)
missing=()
for package in "${packages[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
if ((${#missing[@]})); then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi

# The folders include each other in one direction only, and every source
# is laid out as .clang-format says (the x87 differential test keeps its
# hand layout for now).
bash scripts/check_includes.sh
find src tests fuzz bench catalogue \( -name '*.cpp' -o -name '*.h' \) \
  ! -path tests/numeric/extended_differential_test.cpp -print0 |
  xargs -0 clang-format --dry-run -Werror

jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))  # leave room for others on a big machine
# Every build of the test command treats compiler warnings as errors.
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTILEKML_TESTS=ON \
  -DTILEKML_WERROR=ON
cmake --build build-test -j "$jobs"
ctest --test-dir build-test --output-on-failure -j "$jobs" | tee build-test/ctest.log
passed=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' build-test/ctest.log)

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTILEKML_TESTS=ON \
  -DTILEKML_SANITIZE=ON -DTILEKML_WERROR=ON
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

# Bounded fuzzing of the text readers, the line editor and the dialogue.
TILEKML_WERROR=ON bash scripts/fuzz.sh

# One closing line for whoever reads the end of this output.
echo "tests: ${passed:-0} passed, 0 failed"
