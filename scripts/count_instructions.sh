#!/usr/bin/env bash
# Instruction counts of whole runs of the compatible tools, one per stage and
# conversion, and of tarn's packing and picture conversion, under callgrind:
# repeatable for the same binary and input whatever else the machine is doing,
# so two builds can be compared on a busy machine. Prints one line per case: name, instructions of BUILD_A, of
# BUILD_B (when given) and the ratio B / A.
#
#   scripts/count_instructions.sh BUILD_A [BUILD_B]
#
# BUILD_A and BUILD_B are build trees holding TarnComp, Bmp2Tarn and tarn
# (Release; a case whose tool a tree lacks prints "-"); the inputs are the
# benchmark corpus of 1 MiB files, made by tarn_bench_files of BUILD_A
# (configure it with -DTARN_BUILD_BENCHMARKS=ON).
set -euo pipefail
a=$(realpath "$1")
b=${2:+$(realpath "$2")}
source "$(dirname "$0")/need.sh"
need_packages valgrind:valgrind
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/files"
"$a/bench/tarn_bench_files" "$work/files" >/dev/null

cases=(
  "copy|TarnComp|-b|text_1M.txt"
  "text-c|TarnComp||text_1M.txt"
  "diff8|TarnComp|-b -d 8|tiles_1M.chr"
  "diff16|TarnComp|-b -d 16|tilemap_1M.map"
  "rle|TarnComp|-b -r|tilemap_1M.map"
  "lz77-text|TarnComp|-b -l 1|text_1M.txt"
  "lz77-tiles|TarnComp|-b -l 2|tiles_1M.chr"
  "lz77-tiles-l16|TarnComp|-b -l 16|tiles_1M.chr"
  "lz77-text-l16|TarnComp|-b -l 16|text_1M.txt"
  "huff4-text|TarnComp|-b -h 4|text_1M.txt"
  "huff8-text|TarnComp|-b -h 8|text_1M.txt"
  "chain-text|TarnComp|-d 8 -l 1 -h 8|text_1M.txt"
  "chars-8bpp|Bmp2Tarn||picture_1024x1024_8bpp.bmp"
  "chars-4bpp-lz|Bmp2Tarn|-l 2|picture_256x256_4bpp.bmp"
  "bitmap-8bpp|Bmp2Tarn|-bm|picture_1024x1024_8bpp.bmp"
  "pack-text|tarn|pack -z lz77 -f bin --no-header|text_1M.txt"
  "pack-tiles|tarn|pack -z lz77 -f bin --no-header|tiles_1M.chr"
  "pack-vram-tiles|tarn|pack -z lz77-vram -f bin --no-header|tiles_1M.chr"
  "pack-random|tarn|pack -z lz77 -f bin --no-header|random_1M.bin"
  "pack-greedy-text|tarn|pack -z lz77 --parse greedy -f bin --no-header|text_1M.txt"
  "gfx-vram|tarn|gfx -z lz77-vram -f bin --no-header|art_1024x1024_8bpp.png"
  "gfx-vram-greedy|tarn|gfx -z lz77-vram --parse greedy -f bin --no-header|art_1024x1024_8bpp.png"
  "gfx-plain|tarn|gfx -m tiles -b 8 -f bin --no-header|art_1024x1024_8bpp.png"
)

count() {  # build tool options input
  local tool output=-O
  tool=$(find "$1" -type f -name "$2" -perm -u+x | head -n 1)
  [[ -n $tool ]] || { echo -; return; }
  [[ $2 == tarn ]] && output=-o  # tarn takes an output base name
  rm -f "$work/cg.out"
  # shellcheck disable=SC2086
  valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" "$tool" $3 "$output" "$work/out" \
    "$work/files/$4" >/dev/null 2>"$work/cg.log" || true
  [[ -f $work/cg.out ]] && awk '/^summary:/ { print $2 }' "$work/cg.out" || echo -
}

printf '%-16s %14s %14s %8s\n' case A B B/A
for entry in "${cases[@]}"; do
  IFS='|' read -r name tool options input <<<"$entry"
  ia=$(count "$a" "$tool" "$options" "$input")
  if [[ -n $b ]]; then
    ib=$(count "$b" "$tool" "$options" "$input")
    ratio=-
    [[ $ia == - || $ib == - ]] || ratio=$(awk -v x="$ia" -v y="$ib" 'BEGIN { printf "%.4f", y / x }')
    printf '%-16s %14s %14s %8s\n' "$name" "$ia" "$ib" "$ratio"
  else
    printf '%-16s %14s\n' "$name" "$ia"
  fi
done
