#!/usr/bin/env bash
# Colour-reduction benchmark: prepares the pictures (scripts/quantize_pictures.sh)
# in the build tree, then runs bench/tarn_quantize_bench on them, which times
# the reducer at 16, 8, 4 and 1 banks and at 8 bpp, and pngquant reducing the
# same pictures to 255 colours as a separate program, interleaved in one run.
#
#   bash scripts/quantize_bench.sh
#
# Settings (environment):
#   BUILD_DIR  build tree, configured with the benchmarks (default build/bench)
#   RESULTS    where the pictures and the table go (default $BUILD_DIR/bench-results)
#   RUNS       timed runs per picture and setting, the median is shown (default 5)
#
# Prints the table and writes it to $RESULTS/quantize.md.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/need.sh
need_packages "${BUILD_PACKAGES[@]}" "${QUANTIZE_BENCH_PACKAGES[@]}"

BUILD_DIR=${BUILD_DIR:-build/bench}
RESULTS=${RESULTS:-$BUILD_DIR/bench-results}
RUNS=${RUNS:-5}
mkdir -p "$RESULTS"
[[ -f $BUILD_DIR/CMakeCache.txt ]] ||
  cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DTARN_BUILD_BENCHMARKS=ON \
    -DTARN_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD_DIR" --target tarn_quantize_bench -j6 >/dev/null

mapfile -t pictures < <(bash scripts/quantize_pictures.sh "$RESULTS/quantize-pictures")
"$BUILD_DIR/bench/tarn_quantize_bench" --runs "$RUNS" "${pictures[@]}" | tee "$RESULTS/quantize.md"
