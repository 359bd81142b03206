#!/usr/bin/env bash
# Prepares the pictures the colour-reduction benchmark runs on: photos and
# painted pictures from installed Debian packages (the sample images of
# python3-skimage and ImageMagick's built-in pictures), each cover-scaled and
# centre-cropped to 240x160 and written as a 24-bit PNG.
#
#   bash scripts/quantize_pictures.sh DIR
#
# Prints the paths written, one a line. Pictures whose source is missing are
# left out with a note on stderr.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/need.sh
need_packages "${QUANTIZE_BENCH_PACKAGES[@]}"

out=${1:?usage: quantize_pictures.sh DIR}
mkdir -p "$out"
samples=/usr/lib/python3/dist-packages/skimage/data

# name:source. Sources beginning with "builtin:" are ImageMagick's own.
PICTURES=(
  astronaut:$samples/astronaut.png
  coffee:$samples/coffee.png
  chelsea:$samples/chelsea.png
  rocket:$samples/rocket.jpg
  motorcycle:$samples/motorcycle_left.png
  hubble:$samples/hubble_deep_field.jpg
  ihc:$samples/ihc.png
  retina:$samples/retina.jpg
  rose:builtin:rose:
  wizard:builtin:wizard:
)

for entry in "${PICTURES[@]}"; do
  name=${entry%%:*}
  source=${entry#*:}
  if [[ $source == builtin:* ]]; then
    source=${source#builtin:}
  elif [[ ! -f $source ]]; then
    echo "missing $source: $name left out" >&2
    continue
  fi
  # -flatten puts any transparency on white; PNG24 keeps the file true colour.
  convert "$source" -background white -flatten -resize '240x160^' -gravity center \
    -extent 240x160 -strip "PNG24:$out/$name.png"
  echo "$out/$name.png"
done
