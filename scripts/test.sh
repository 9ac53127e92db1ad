#!/usr/bin/env bash
# Builds tilekml and runs every test. Installs what a fresh machine lacks
# (Debian packages; needs root or sudo for that step only).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build g++ clang pkg-config libgtest-dev libgmock-dev
          libbenchmark-dev libkml-dev libzip-dev libxml2-utils strace unzip libclang-rt-dev
          g++-aarch64-linux-gnu qemu-user googletest)
missing=()
for package in "${packages[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
if ((${#missing[@]})); then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi

jobs=$(nproc)
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTILEKML_TESTS=ON
cmake --build build-test -j "$jobs"
ctest --test-dir build-test --output-on-failure -j "$jobs" | tee build-test/ctest.log
passed=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' build-test/ctest.log)

# The extended arithmetic on a machine without an x87: built for aarch64
# and checked against the x87's test vectors under qemu-user.
cmake -S tests/cross -B build-aarch64 -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/aarch64-linux-gnu.cmake"
cmake --build build-aarch64 -j "$jobs"
ctest --test-dir build-aarch64 --output-on-failure

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTILEKML_TESTS=ON \
  -DTILEKML_SANITIZE=ON
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

# Bounded fuzzing of the text readers, the line editor and the dialogue.
bash scripts/fuzz.sh

# One closing line for whoever reads the end of this output.
echo "tests: ${passed:-0} passed, 0 failed"
