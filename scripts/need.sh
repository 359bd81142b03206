# Sourced by the build scripts: makes sure the Debian packages a step needs are
# installed. Installs them when running as root with apt-get, otherwise says
# exactly which packages to install.

# missing_packages "package:file-it-provides" ...: prints the packages whose
# file (an absolute path) or program (a name on PATH) is not there.
missing_packages() {
  local item probe
  for item in "$@"; do
    probe=${item#*:}
    if [[ $probe == /* ]]; then
      [[ -e $probe ]] || echo "${item%%:*}"
    else
      command -v "$probe" >/dev/null 2>&1 || echo "${item%%:*}"
    fi
  done
}

# install_packages package...: installs them when running as root with apt-get.
install_packages() {
  [[ $(id -u) == 0 ]] && command -v apt-get >/dev/null 2>&1 || return 1
  echo "Installing missing Debian packages: $*"
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$@"
}

# need_packages "package:file-it-provides" ...: stops the script when one
# cannot be installed.
need_packages() {
  local missing
  mapfile -t missing < <(missing_packages "$@")
  ((${#missing[@]} == 0)) && return 0
  install_packages "${missing[@]}" && return 0
  echo "Missing Debian packages: ${missing[*]}" >&2
  echo "Install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
}

# want_packages "package:file-it-provides" ...: the same for packages whose
# tests skip without them; the script goes on when they cannot be installed.
want_packages() {
  local missing
  mapfile -t missing < <(missing_packages "$@")
  ((${#missing[@]} == 0)) && return 0
  install_packages "${missing[@]}" && return 0
  echo "Not installed, their tests will skip: ${missing[*]}" >&2
}

BUILD_PACKAGES=(cmake:cmake g++:g++ make:make libpng-dev:/usr/include/png.h
                libcli11-dev:/usr/include/CLI/CLI.hpp zlib1g-dev:/usr/include/zlib.h
                nlohmann-json3-dev:/usr/include/nlohmann/json.hpp)
TEST_PACKAGES=(libgtest-dev:/usr/include/gtest/gtest.h)
# The handheld example's test builds it with the bare-metal cross compiler
# and its C library.
# tarn_add_assets' tests build with Ninja as well as with Unix Makefiles.
OPTIONAL_TEST_PACKAGES=(gcc-arm-none-eabi:arm-none-eabi-gcc
                        libnewlib-arm-none-eabi:/usr/lib/arm-none-eabi/newlib
                        ninja-build:ninja)
# The benchmarks: the suite's library, the peak memory of whole runs
# (/usr/bin/time -v) and the instruction counts (callgrind).
BENCH_PACKAGES=(libbenchmark-dev:/usr/include/benchmark/benchmark.h time:/usr/bin/time
                valgrind:valgrind)
# The colour-reduction benchmark: its pictures (ImageMagick, python3-skimage's
# samples) and pngquant, run as a separate program for reference only.
QUANTIZE_BENCH_PACKAGES=(imagemagick:convert python3-skimage:/usr/lib/python3/dist-packages/skimage/data/astronaut.png
                         pngquant:pngquant)
