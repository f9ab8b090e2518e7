#!/usr/bin/env bash
# Sanitizer builds and the fuzz corpus replay, run by scripts/test.sh after the plain tests.
# The sanitizer builds use clang, so the whole program is also compiled by clang on every run
# and a construct only g++ accepts fails the day it is written. The ASan build runs every test
# program and the program itself (scripts/screenshots.sh --smoke) with LeakSanitizer on. Everything here is deterministic:
# fuzz targets only replay their stored corpus and regression inputs (timed fuzzing is
# scripts/fuzz.sh, outside CI). `--fuzz-targets-only` builds the fuzz targets and stops.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build-folders.sh
jobs=${JOBS:-$(nproc)}
cc=${VX_CLANG:-clang-14}
cxx=${VX_CLANGXX:-clang++-14}

# Test programs of a folder tree: every *Tests.cpp names one.
test_programs() {
  local d
  for d in "$@"; do if [ -d "$d" ]; then find "$d" -name '*Tests.cpp' -printf '%f\n'; fi; done | sed 's/\.cpp$//' | sort
}
fuzz_targets() { find fuzz -maxdepth 1 -name '*Fuzzer.cpp' -printf '%f\n' | sed 's/\.cpp$//' | sort; }

configure() {  # build-dir flags extra-cmake-args…
  local dir=$1 flags=$2
  shift 2
  building "$dir" cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=None \
    -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" "$@" >/dev/null
}

# The programs that run longest under the sanitizers (about a minute each on two cores) start
# first, so that none of them is left running alone at the end.
slowest="PoolExecutorTests SlicedQueryTests SearchIndexTests WorstCaseTests TableExportTests"
# Those that take many minutes on one core run a test per program run, several at once, each far
# inside the time limit on a busy machine.
split="SlicedQueryTests"

# A program's tests as GoogleTest names them (Suite.Test, Instance/Suite.Test/Param).
tests_of() {  # build-dir program
  (cd "$1" && "./$(find . -name "$2" -type f -perm -u+x -print -quit)" --gtest_list_tests) |
    awk '/^[^ ]/ { suite = $1 } /^  / { print suite $1 }'
}

# Runs test programs of a build folder, several at once; any failure fails the script.
run_programs() {  # build-dir program…
  local dir=$1 p tmp tests
  shift
  [ $# -gt 0 ] || return 0
  tmp=$(test_tmpdir "$dir")
  { for p in $slowest; do printf '%s\n' "$@" | grep -xF "$p" || true; done
    printf '%s\n' "$@" | grep -vxF -f <(printf '%s\n' $slowest) || true
  } | while read -r p; do
    # A program that can't list its tests runs whole, and says why it failed.
    if printf '%s\n' $split | grep -qxF "$p" && tests=$(tests_of "$dir" "$p" 2>/dev/null) && [ -n "$tests" ]; then
      printf '%s\n' "$tests" | sed "s|^|$p |"
    else
      echo "$p *"
    fi
  done | TMPDIR=$tmp xargs -P "$jobs" -L1 bash -c '
    name=$1
    [ "$2" = "*" ] || name="$1 $2"
    log=$(mktemp)
    if (cd "$0" && timeout 900 "./$(find . -name "$1" -type f -perm -u+x -print -quit)" --gtest_filter="$2" \
        --gtest_brief=1 >"$log" 2>&1); then
      echo "  ok   $name"
    else
      echo "  FAIL $name"; tail -n 60 "$log"; rm -f "$log"; exit 1
    fi
    rm -f "$log"' "$dir"
}

san="-O1 -gline-tables-only -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=all"

# One build serves the tests, the program and the fuzz targets: the libraries carry libFuzzer's
# coverage hooks (inert in the tests and the program). The tests' own code is built unoptimised,
# in half the time; the code it tests keeps -O1.
configure build-asan "$san -fsanitize=fuzzer-no-link" -DVELLUMRIX_FUZZ=ON -DVELLUMRIX_TEST_COMPILE_OPTIONS=-O0
targets=$(fuzz_targets)
if [ "${1:-}" = "--fuzz-targets-only" ]; then  # for scripts/fuzz.sh
  # shellcheck disable=SC2086
  building build-asan cmake --build build-asan -j "$jobs" --target $targets
  exit 0
fi

echo "== clang ASan+UBSan build: the whole program, every test program, the fuzz targets"
asan_tests=$(test_programs TextKit VellumrixKit AIKit Vellumrix Sillwork UpdateBanner)
# shellcheck disable=SC2086
building build-asan cmake --build build-asan -j "$jobs" --target $asan_tests $targets vellumrix vellumrix-grab
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Leaks of the system's libraries are listed there with their reasons; every one of ours is reported.
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan-suppressions.txt:print_suppressions=0"
export QT_QPA_PLATFORM=offscreen
# shellcheck disable=SC2086
run_programs build-asan $asan_tests
echo "== the program under ASan+UBSan: a launch, a hand-over, a clean SIGTERM"
# Qt's X plugin hands strndup unterminated strings with their length, which the strict check
# refuses.
ASAN_OPTIONS=${ASAN_OPTIONS/strict_string_checks=1/strict_string_checks=0} VX_BUILD=build-asan \
  building build-asan bash scripts/screenshots.sh --smoke

echo "== fuzz corpus replay"
for t in $targets; do
  inputs=()
  for d in "fuzz/corpus/$t" "fuzz/regressions/$t"; do
    [ -d "$d" ] && while IFS= read -r -d '' f; do inputs+=("$f"); done < <(find "$d" -type f -print0 | sort -z)
  done
  if [ ${#inputs[@]} -eq 0 ]; then
    echo "  $t: no stored inputs"
    continue
  fi
  # Given files (not folders), libFuzzer runs each once and never writes a corpus.
  if ! build-asan/fuzz/"$t" -rss_limit_mb=2048 -malloc_limit_mb=256 -timeout=30 "${inputs[@]}" \
      >"build-asan/fuzz/$t.replay.log" 2>&1; then
    echo "  FAIL $t"; tail -n 60 "build-asan/fuzz/$t.replay.log"; exit 1
  fi
  echo "  ok   $t (${#inputs[@]} inputs)"
done

echo "== clang TSan build: AIKit tests and the application model on the pool executor"
tsan_tests="$(test_programs AIKit/tests) PoolExecutorTests"
configure build-tsan "-O1 -gline-tables-only -fsanitize=thread"
# shellcheck disable=SC2086
building build-tsan cmake --build build-tsan -j "$jobs" --target $tsan_tests
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
# shellcheck disable=SC2086
run_programs build-tsan $tsan_tests
echo "== hardening passed"
