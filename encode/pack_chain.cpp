// Stage chains of the data packing and the smallest-block choice.
//
// Each stage encodes the whole block of the stage before it into a buffer
// sized by its bound, so no stage can overrun. The automatic choice runs every
// candidate chain through the same function; candidates that share a first
// stage (diff8 or diff16) each filter the input again, which costs a fraction
// of the encoders after it.

#include "encode/pack_chain.h"

#include <array>
#include <memory>
#include <new>

#include "encode/diff_filter.h"
#include "encode/huffman.h"
#include "encode/huffman_optimal.h"
#include "encode/lz77.h"
#include "encode/lz77_matcher.h"
#include "encode/lz77_optimal.h"
#include "encode/run_length.h"
#include "format/block_format.h"
#include "format/refusal.h"

namespace tarn {

namespace {

/// Runs one stage over `in` into `out`; false with `error` set when it refuses.
bool runStage(PackStage stage, std::span<const uint8_t> in, Lz77Parse parse, Lz77Matcher& matcher,
              std::vector<uint8_t>& out, std::string& error) {
  switch (stage) {
    case PackStage::lz77:
    case PackStage::lz77Vram: {
      const uint32_t minDistance = stage == PackStage::lz77Vram ? 2 : 1;
      // The block is written into memory that is not cleared first and then
      // copied out at its length: the bound is 9/8 of the input and most
      // blocks are far shorter, so only the pages written become resident.
      const size_t bound = lz77Bound(in.size());
      const auto block = std::make_unique_for_overwrite<uint8_t[]>(bound);
      const std::span<uint8_t> room(block.get(), bound);
      const size_t length = parse == Lz77Parse::optimal
                                ? encodeLz77Optimal(in, minDistance, room, matcher)
                                : encodeLz77(in, minDistance, room, matcher);
      out.assign(block.get(), block.get() + length);
      return true;
    }
    case PackStage::runLength:
      out.resize(runLengthBound(in.size()));
      out.resize(encodeRunLength(in, out));
      return true;
    case PackStage::huff4:
    case PackStage::huff8: {
      out.resize(huffmanBound(in.size()));
      const HuffmanResult result = encodeHuffmanOptimal(in, stage == PackStage::huff4 ? 4 : 8, out);
      if (!result.ok) {
        error = "no TreeTable layout found";
        return false;
      }
      out.resize(result.length);
      return true;
    }
    case PackStage::diff8:
    case PackStage::diff16:
      if (stage == PackStage::diff16 && in.size() % 2 != 0) {
        error = "diff16 needs an even number of bytes (the input has " + std::to_string(in.size()) +
                ")";
        return false;
      }
      out.resize(diffFilterBound(in.size()));
      out.resize(encodeDiff(in, stage == PackStage::diff16 ? 16 : 8, out));
      return true;
  }
  error = "unknown stage";
  return false;
}

PackResult runChain(std::span<const uint8_t> in, std::span<const PackStage> chain,
                    const PackOptions& options, Lz77Matcher& matcher) {
  PackResult result;
  // The first stage reads the caller's bytes: no copy of the input is held
  // beside the stage's buffers.
  std::span<const uint8_t> current = in;
  std::vector<uint8_t> next;
  for (size_t i = 0; i < chain.size(); ++i) {
    const PackStage stage = stageAsRun(chain, i, options.vram);
    const std::string_view name = packStageName(stage);
    if (current.size() > kMaxHeaderSize) {
      result.reason = std::string(name) + ": its input of " + std::to_string(current.size()) +
                      " bytes is too large for a block (at most " + std::to_string(kMaxHeaderSize) +
                      ")";
      return result;
    }
    std::string error;
    if (!runStage(stage, current, options.parse, matcher, next, error)) {
      result.reason = std::string(name) + ": " + error;
      return result;
    }
    result.stages.push_back({stage, next[0], current.size(), next.size()});
    std::swap(result.bytes, next);
    current = result.bytes;
  }
  if (chain.empty()) result.bytes.assign(in.begin(), in.end());
  result.ok = true;
  return result;
}

}  // namespace

PackResult runPackChain(std::span<const uint8_t> in, std::span<const PackStage> chain,
                        const PackOptions& options) {
  try {
    Lz77Matcher matcher;
    return runChain(in, chain, options, matcher);
  } catch (const std::bad_alloc&) {
    return refuse<PackResult>("out of memory");
  }
}

std::vector<std::vector<PackStage>> autoPackChains(size_t inputSize) {
  using S = PackStage;
  constexpr std::array<S, 4> kFollowers = {S::lz77, S::runLength, S::huff4, S::huff8};
  // The order decides ties in packSmallest, so the empty chain has to stay first. An even size
  // gives 5 + 2 * 5 = 15 chains, an odd one 10.
  std::vector<std::vector<S>> chains = {{}, {S::lz77}, {S::runLength}, {S::huff4}, {S::huff8}};
  for (const S filter : {S::diff8, S::diff16}) {
    if (filter == S::diff16 && inputSize % 2 != 0) continue;
    chains.push_back({filter});
    for (const S follower : kFollowers) chains.push_back({filter, follower});
  }
  return chains;
}

AutoPackResult packSmallest(std::span<const uint8_t> in, const PackOptions& options) {
  AutoPackResult best;
  try {
    Lz77Matcher matcher;
    bool found = false;
    for (std::vector<PackStage>& chain : autoPackChains(in.size())) {
      PackResult result = runChain(in, chain, options, matcher);
      best.candidates.push_back({chain, result.ok, result.ok ? result.bytes.size() : 0});
      // Strictly smaller replaces: the earlier chain wins a tie.
      if (result.ok && (!found || result.bytes.size() < best.result.bytes.size())) {
        best.chain = std::move(chain);
        best.result = std::move(result);
        found = true;
      }
    }
  } catch (const std::bad_alloc&) {
    best = {};
    best.result.reason = "out of memory";
  }
  return best;
}

}  // namespace tarn
