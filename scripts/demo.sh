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
)
