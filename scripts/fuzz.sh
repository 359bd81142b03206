#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build/fuzz and runs them all at
# once, each in its own process.
#
#   scripts/fuzz.sh --smoke          every target for 20 s; exits 1 on any finding
#   scripts/fuzz.sh --long SECONDS   every target for SECONDS, for long runs
#   ... TARGET...                    only the targets named (unpack, pack, ...)
#
# Seeds are made fresh by fuzz_make_seeds in build/fuzz/seeds/<target>; what a
# run learns goes to build/fuzz/corpus/<target> (kept between runs), the
# findings of the last run to build/fuzz/artifacts/<target>/, logs to
# build/fuzz/logs/<target>.log. The
# last lines print, per target, the executions, the coverage (cov and ft from
# libFuzzer's final line) and the findings. A finding is any crash, sanitizer
# report, broken property (the targets abort), leak, timeout of one input
# (over 10 s) or allocation over the memory limit.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/need.sh

usage() {
  echo "usage: scripts/fuzz.sh --smoke | --long SECONDS [TARGET...]" >&2
  exit 2
}

# Long runs also steer by the values compared (-use_value_profile), which
# finds more at first and costs speed.
extra=()
case "${1:-}" in
  --smoke)
    seconds=20
    shift
    ;;
  --long)
    [[ ${2:-} =~ ^[0-9]+$ ]] || usage
    seconds=$2
    extra=(-use_value_profile=1)
    shift 2
    ;;
  *) usage ;;
esac
chosen=("$@")

need_packages "${BUILD_PACKAGES[@]}" clang:clang++
# libFuzzer's runtime comes in a package of its own.
need_packages "libclang-rt-14-dev:$(clang++ -print-resource-dir)/lib/linux/libclang_rt.fuzzer-x86_64.a"

build=build/fuzz
echo "== fuzz build in $build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DTARN_BUILD_TESTS=OFF -DTARN_BUILD_FUZZERS=ON >/dev/null
cmake --build "$build" --target fuzzers -j"$(nproc)" >"$build/build.log" 2>&1 ||
  { cat "$build/build.log"; exit 1; }

rm -rf "$build/seeds"
"$build/fuzz/fuzz_make_seeds" "$build/seeds"
"$build/fuzz/picture_seeds" "$build/seeds/picture"
"$build/fuzz/animation_seeds" "$build/seeds"

# Longest input per target: the LZ77 target compares with an exhaustive search
# (about n * 4096 steps) and needs inputs past its 4096-byte window.
max_len() {
  case $1 in
    lz77) echo 6000 ;;
    bmp | picture) echo 20000 ;;
    aseprite) echo 20000 ;;
    *) echo 4096 ;;
  esac
}

targets=()
for binary in "$build"/fuzz/fuzz_*; do
  name=${binary##*/fuzz_}
  [[ $name == make_seeds ]] && continue
  if ((${#chosen[@]})) && [[ " ${chosen[*]} " != *" $name "* ]]; then continue; fi
  targets+=("$name")
done

mkdir -p "$build/logs"
pids=()
for name in "${targets[@]}"; do
  corpus=$build/corpus/$name
  artifacts=$build/artifacts/$name
  rm -rf "$artifacts"
  mkdir -p "$corpus" "$artifacts" "$build/seeds/$name"
  "$build/fuzz/fuzz_$name" "$corpus" "$build/seeds/$name" \
    -max_total_time="$seconds" -max_len="$(max_len "$name")" -timeout=10 -rss_limit_mb=2048 \
    -malloc_limit_mb=1024 -print_final_stats=1 -artifact_prefix="$artifacts/" "${extra[@]}" \
    >"$build/logs/$name.log" 2>&1 &
  pids+=($!)
done
echo "== running ${#targets[@]} fuzz targets for $seconds s each: ${targets[*]}"

failed=0
for i in "${!targets[@]}"; do
  name=${targets[$i]}
  log=$build/logs/$name.log
  status=0
  wait "${pids[$i]}" || status=$?
  runs=$(sed -n 's/^Done \([0-9]*\) runs in.*/\1/p' "$log" | tail -n 1)
  coverage=$(sed -n 's/^#[0-9]*[[:space:]]*DONE.*\(cov: [0-9]*\) \(ft: [0-9]*\).*/\1 \2/p' "$log" |
    tail -n 1)
  findings=$(find "$build/artifacts/$name" -type f | wc -l)
  printf '%-12s %12s runs  %-22s findings: %s' "$name" "${runs:-?}" "${coverage:-(no final line)}" \
    "$findings"
  if ((status != 0 || findings != 0)); then
    failed=1
    printf '  (exit %d, log %s)\n' "$status" "$log"
    grep -E '^(==[0-9]+==ERROR|SUMMARY|fuzz property broken|.*runtime error)' "$log" |
      head -n 5 | sed 's/^/    /' || true
  else
    printf '\n'
  fi
done
if ((failed)); then
  echo "fuzzing found faults: see the logs and the inputs under $build/artifacts" >&2
  exit 1
fi
echo "fuzzing found nothing"
