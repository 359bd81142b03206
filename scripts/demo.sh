#!/usr/bin/env bash
# Builds the tools and converts the bundled samples; the results land in build/demo/.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/need.sh
need_packages "${BUILD_PACKAGES[@]}"

cmake --preset tools >/dev/null
cmake --build --preset tools

demo=build/demo
mkdir -p "$demo"
cp examples/map.bin "$demo/"
tools=$PWD/build/tools/tools
(
  cd "$demo"
  "$tools/tarncomp/TarnComp" -s -l 1 -h 8 map.bin
  echo "TarnComp -s -l 1 -h 8 map.bin  ->  $demo/map_LZ_Huff.c"
  if [[ -x $tools/bmp2tarn/Bmp2Tarn && -f ../../examples/title.bmp ]]; then
    cp ../../examples/title.bmp .
    "$tools/bmp2tarn/Bmp2Tarn" -s -l 2 title.bmp
    echo "Bmp2Tarn -s -l 2 title.bmp  ->  $demo/title_LZ.c"
  fi
  if [[ -x $tools/tarn/tarn ]]; then
    # The modern tool's samples are drawn by a small program (examples/make_samples.cpp).
    "${CXX:-c++}" -std=c++20 -O2 -o make_samples ../../examples/make_samples.cpp -lpng
    ./make_samples
    "$tools/tarn/tarn" gfx -m sprite --metatile 2x2 -z lz77 hero.png
    echo "tarn gfx -m sprite --metatile 2x2 -z lz77 hero.png  ->  $demo/hero.c, $demo/hero.h"
    "$tools/tarn/tarn" gfx -m map --map-layout flat -z lz77 level.png
    echo "tarn gfx -m map --map-layout flat -z lz77 level.png  ->  $demo/level.c, $demo/level.h"
    "$tools/tarn/tarn" unpack -o level.preview.png level.h >/dev/null
    echo "tarn unpack level.h  ->  $demo/level.preview.png"
  fi
)
