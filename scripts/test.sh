#!/usr/bin/env bash
# Builds everything and runs every test: in the optimised build, then a short
# run of every fuzz target, then the tests again with AddressSanitizer and
# UndefinedBehaviorSanitizer, where any report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/need.sh
need_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
want_packages "${OPTIONAL_TEST_PACKAGES[@]}"

run_preset() {
  echo "== $1 build"
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1"
  ctest --preset "$1"
}

run_preset default
echo "== fuzz smoke"
bash scripts/fuzz.sh --smoke
run_preset asan
