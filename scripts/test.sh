#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh test
source scripts/build-folders.sh
jobs=$(nproc)
# The tests' own code is built unoptimised, in about half the time; the code it tests keeps -O2.
building build cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLUMRIX_TEST_COMPILE_OPTIONS=-O0
building build cmake --build build -j "$jobs"
TMPDIR=$(test_tmpdir build) QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure -j "$jobs"
# The real program under Xvfb: a launch, a hand-over from a second launch, a clean SIGTERM.
building build bash scripts/screenshots.sh --smoke
# Sanitizer builds (clang) and the fuzz corpus replay.
bash scripts/hardening.sh
# The README's run command in a fresh clone, as a new user meets it.
bash scripts/run-check.sh
