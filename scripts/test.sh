#!/usr/bin/env bash
# Builds tilekml and runs every test: the suite on a plain build, the suite
# again under AddressSanitizer and UndefinedBehaviorSanitizer, then bounded
# fuzzing. Installs what a fresh machine lacks (Debian packages; needs root
# or sudo for that step only).
#
# Every stage runs even when an earlier one failed. The last line counts
# the tests; on a failure the lines before it name what failed and the exit
# status is 1. JOBS sets the parallel build and test jobs (default: the
# processors this process may run on).
set -uo pipefail
cd "$(dirname "$0")/.."

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

# Installs those of the given Debian packages that are not installed yet.
install_missing() {
  local missing=() package
  for package in "$@"; do
    dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
  done
  ((${#missing[@]})) || return 0
  echo "installing: ${missing[*]}"
  as_root apt-get update -qq &&
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
}

give_up() {
  echo "$1"
  echo "tests: 0 passed, 1 failed"
  exit 1
}

packages=(cmake ninja-build g++ clang clang-format pkg-config libgtest-dev libgmock-dev
          libbenchmark-dev libkml-dev libzip-dev libxml2-utils strace unzip
          libcurl4-openssl-dev libsqlite3-dev libspng-dev libturbojpeg0-dev libxml2-dev libminizip-dev zlib1g-dev
          g++-aarch64-linux-gnu qemu-user googletest)
install_missing "${packages[@]}" || give_up "could not install: ${packages[*]}"
# The sanitizer and fuzzer runtime of the clang that is installed, whichever
# version that is.
runtime="libclang-rt-$(clang -dumpversion | cut -d. -f1)-dev"
apt-cache show "$runtime" >/dev/null 2>&1 || runtime=libclang-rt-dev
install_missing "$runtime" || give_up "could not install: $runtime"

jobs=${JOBS:-$(( $(nproc) < 8 ? $(nproc) : 8 ))}  # leave room for others on a big machine
passed=0
failed=0
failures=()
summaries=()

# Builds the project in `source` into `dir` with the extra CMake options.
build_in() {
  local source=$1 dir=$2 type=$3
  shift 3
  cmake -S "$source" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null && cmake --build "$dir" -j "$jobs"
}

# The tests of a ctest JUnit report that did not pass: failed, timed out or
# not run at all. A test that skipped itself, saying why, is not one of them.
failing_tests() {
  local report=$1 count i
  local failing='//testcase[@status="fail" or (@status="notrun" and not(skipped[@message="SKIP_REGULAR_EXPRESSION_MATCHED"]))]'
  count=$(xmllint --xpath "count($failing)" "$report")
  for ((i = 1; i <= count; i++)); do
    { xmllint --xpath "string(($failing)[$i]/@name)" "$report"; echo; } | sed '/^$/d'
  done
}

# Builds the project in `source` into `dir` with the extra CMake options
# and runs its suite.
run_suite_of() {
  local name=$1 source=$2 dir=$3 started=$SECONDS
  shift 3
  echo "== $name"
  if ! build_in "$source" "$dir" RelWithDebInfo "$@"; then
    failed=$((failed + 1))
    failures+=("$name: the build failed")
    summaries+=("$name: build failed")
    return
  fi
  rm -f "$dir/ctest.xml"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --output-junit "$PWD/$dir/ctest.xml" 2>&1 |
    tee "$dir/ctest.log"
  if [ ! -s "$dir/ctest.xml" ]; then
    failed=$((failed + 1))
    failures+=("$name: ctest wrote no report")
    summaries+=("$name: no report")
    return
  fi
  local total failing=()
  total=$(xmllint --xpath 'count(//testcase)' "$dir/ctest.xml")
  mapfile -t failing < <(failing_tests "$dir/ctest.xml")
  passed=$((passed + total - ${#failing[@]}))
  failed=$((failed + ${#failing[@]}))
  local test
  for test in "${failing[@]}"; do failures+=("$name: $test"); done
  summaries+=("$name: $((total - ${#failing[@]})) passed, ${#failing[@]} failed ($((SECONDS - started)) s)")
}

run_suite() {
  local name=$1 dir=$2
  shift 2
  run_suite_of "$name" . "$dir" -DTILEKML_TESTS=ON "$@"
}

# A check that is one test of its own: passes when the command succeeds.
run_check() {
  local name=$1
  shift
  echo "== $name"
  if "$@"; then
    passed=$((passed + 1))
    summaries+=("$name: passed")
  else
    failed=$((failed + 1))
    failures+=("$name")
    summaries+=("$name: FAILED")
  fi
}

# The folders include each other in one direction only, and every source
# is laid out as .clang-format says.
run_check "include order" bash scripts/check_includes.sh
lay_out_check() {
  find src tests fuzz bench catalogue \( -name '*.cpp' -o -name '*.h' \) -print0 |
    xargs -0 clang-format --dry-run -Werror
}
run_check "source layout" lay_out_check

# Every build of the test command treats compiler warnings as errors.
run_suite "plain build" build-test -DTILEKML_WERROR=ON
# The optimizer's own warnings show only in an optimized build: the tool and
# the benchmarks as a release is built.
run_check "release build" build_in . build-release Release -DTILEKML_WERROR=ON -DTILEKML_TESTS=OFF -DTILEKML_BENCH=ON
# The extended arithmetic on a machine without an x87: built for aarch64
# and checked against the x87's test vectors under qemu-user.
run_suite_of "aarch64 vectors" tests/cross build-aarch64 \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/aarch64-linux-gnu.cmake"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_suite "sanitized build" build-asan -DTILEKML_SANITIZE=ON -DTILEKML_WERROR=ON

# Bounded fuzzing of the text readers, the line editor and the dialogue;
# each target is one test.
echo "== fuzzing"
started=$SECONDS
fuzz_log=$(mktemp)
JOBS=$jobs TILEKML_WERROR=ON bash scripts/fuzz.sh 2>&1 | tee "$fuzz_log"
fuzz_status=${PIPESTATUS[0]}
fuzz_passed=$(grep -c '^fuzz target .*: passed$' "$fuzz_log")
mapfile -t fuzz_failing < <(sed -n 's/^fuzz target \(.*\): FAILED$/\1/p' "$fuzz_log")
rm -f "$fuzz_log"
if ((fuzz_status != 0 && ${#fuzz_failing[@]} == 0)); then
  fuzz_failing=("the fuzz build")
fi
passed=$((passed + fuzz_passed))
failed=$((failed + ${#fuzz_failing[@]}))
for target in "${fuzz_failing[@]}"; do failures+=("fuzzing: $target"); done
summaries+=("fuzzing: $fuzz_passed passed, ${#fuzz_failing[@]} failed ($((SECONDS - started)) s)")

echo "== summary"
printf '%s\n' "${summaries[@]}"
if ((failed > 0)); then
  echo "failed:"
  printf '  %s\n' "${failures[@]}"
fi
# One closing line for whoever reads the end of this output.
echo "tests: $passed passed, $failed failed"
((failed == 0))
