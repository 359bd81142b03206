# Sourced by the build scripts: makes sure the Debian packages a step needs are
# installed. Installs them when running as root with apt-get, otherwise says
# exactly which packages to install.

# need_packages "package:file-it-provides" ...
need_packages() {
  local missing=()
  local item package probe
  for item in "$@"; do
    package=${item%%:*}
    probe=${item#*:}
    if [[ $probe == /* ]]; then
      [[ -e $probe ]] || missing+=("$package")
    else
      command -v "$probe" >/dev/null 2>&1 || missing+=("$package")
    fi
  done
  ((${#missing[@]} == 0)) && return 0
  if [[ $(id -u) == 0 ]] && command -v apt-get >/dev/null 2>&1; then
    echo "Installing missing Debian packages: ${missing[*]}"
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" && return 0
  fi
  echo "Missing Debian packages: ${missing[*]}" >&2
  echo "Install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
}

BUILD_PACKAGES=(cmake:cmake g++:g++ make:make libpng-dev:/usr/include/png.h
                libcli11-dev:/usr/include/CLI/CLI.hpp)
TEST_PACKAGES=(libgtest-dev:/usr/include/gtest/gtest.h)
# The colour-reduction benchmark: its pictures (ImageMagick, python3-skimage's
# samples) and pngquant, run as a separate program for reference only.
QUANTIZE_BENCH_PACKAGES=(imagemagick:convert python3-skimage:/usr/lib/python3/dist-packages/skimage/data/astronaut.png
                         pngquant:pngquant)
