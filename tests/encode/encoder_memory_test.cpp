// The memory the packing encoders promise: the optimal LZ77 parse allocates
// 3 bytes per input byte besides its matcher, and a chain's first stage reads
// the caller's bytes instead of a copy of them. This executable replaces the
// global allocation functions to follow the bytes allocated at any moment
// (malloc_usable_size on both sides, so every allocation is counted exactly as
// it is released) and their peak.

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include "encode/lz77.h"
#include "encode/lz77_matcher.h"
#include "encode/lz77_optimal.h"
#include "encode/pack_chain.h"

namespace {

size_t liveBytes = 0;
size_t peakBytes = 0;

void* allocate(size_t size, size_t alignment) {
  void* p = alignment <= alignof(std::max_align_t)
                ? std::malloc(size == 0 ? 1 : size)
                : std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
  if (p == nullptr) throw std::bad_alloc();
  liveBytes += malloc_usable_size(p);
  if (liveBytes > peakBytes) peakBytes = liveBytes;
  return p;
}

void release(void* p) {
  if (p == nullptr) return;
  liveBytes -= malloc_usable_size(p);
  std::free(p);
}

// The peak of the bytes allocated while `run` runs, above what was allocated
// before it.
template <typename Run>
size_t peakDuring(Run run) {
  const size_t before = liveBytes;
  peakBytes = liveBytes;
  run();
  return peakBytes - before;
}

}  // namespace

void* operator new(size_t size) {
  return allocate(size, 0);
}
void* operator new[](size_t size) {
  return allocate(size, 0);
}
void* operator new(size_t size, std::align_val_t alignment) {
  return allocate(size, static_cast<size_t>(alignment));
}
void* operator new[](size_t size, std::align_val_t alignment) {
  return allocate(size, static_cast<size_t>(alignment));
}
void operator delete(void* p) noexcept {
  release(p);
}
void operator delete[](void* p) noexcept {
  release(p);
}
void operator delete(void* p, size_t) noexcept {
  release(p);
}
void operator delete[](void* p, size_t) noexcept {
  release(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  release(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  release(p);
}
void operator delete(void* p, size_t, std::align_val_t) noexcept {
  release(p);
}
void operator delete[](void* p, size_t, std::align_val_t) noexcept {
  release(p);
}

namespace tarn {
namespace {

// Short copies of earlier bytes among random ones: every pass of the parse
// has work, and the block is a good deal shorter than the input.
std::vector<uint8_t> copiesAndNoise(size_t n) {
  std::mt19937 engine(7);
  std::vector<uint8_t> in;
  in.reserve(n);
  while (in.size() < n) {
    if (in.size() > 4096 && engine() % 2 == 0) {
      const size_t from = in.size() - 1 - engine() % 4096;
      for (size_t k = 0; k < 3 + engine() % 30 && in.size() < n; ++k) in.push_back(in[from + k]);
    } else {
      in.push_back(static_cast<uint8_t>(engine()));
    }
  }
  return in;
}

constexpr size_t kInput = size_t{1} << 20;
// Room for the small allocations beside the large ones (a result's list of
// stages, the allocator's rounding): far less than a copy of the input.
constexpr size_t kSlack = kInput / 16;

TEST(EncoderMemory, OptimalParseAllocatesThreeBytesPerInputByte) {
  const std::vector<uint8_t> in = copiesAndNoise(kInput);
  std::vector<uint8_t> out(lz77Bound(in.size()));
  Lz77Matcher matcher;
  for (const uint32_t minDistance : {1u, 2u}) {
    size_t length = 0;
    const size_t peak =
        peakDuring([&] { length = encodeLz77Optimal(in, minDistance, out, matcher); });
    EXPECT_GT(length, 0u);
    EXPECT_LE(peak, 3 * kInput + kSlack) << "minimum displacement " << minDistance;
  }
}

TEST(EncoderMemory, ChainReadsTheCallersBytesWithoutACopy) {
  const std::vector<uint8_t> in = copiesAndNoise(kInput);
  const size_t matcherBytes = peakDuring([] { Lz77Matcher matcher; });
  struct Case {
    Lz77Parse parse;
    size_t parseBytes;  // what the parse itself allocates
  };
  for (const Case& c : {Case{Lz77Parse::optimal, 3 * kInput}, Case{Lz77Parse::greedy, 0}}) {
    PackResult result;
    const std::vector<PackStage> chain = {PackStage::lz77};
    const size_t peak = peakDuring([&] { result = runPackChain(in, chain, {c.parse, false}); });
    ASSERT_TRUE(result.ok);
    // The matcher, the parse, the block written at its bound and kept at
    // its length; no copy of the input.
    const size_t allowed =
        matcherBytes + c.parseBytes + lz77Bound(kInput) + result.bytes.size() + kSlack;
    EXPECT_LE(peak, allowed) << (c.parse == Lz77Parse::optimal ? "optimal" : "greedy");
  }
}

}  // namespace
}  // namespace tarn
