#!/usr/bin/env bash
# Builds everything and runs every test: in the optimised build, then again with
# AddressSanitizer and UndefinedBehaviorSanitizer, where any report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/need.sh
need_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"

for preset in default asan; do
  echo "== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
