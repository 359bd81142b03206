#include "tools/tarn/compression.h"

#include <array>
#include <utility>

#include "encode/diff_filter.h"
#include "encode/huffman.h"
#include "encode/lz77.h"
#include "encode/run_length.h"
#include "format/block_format.h"

namespace tarn {
namespace {

struct NamedStage {
  std::string_view name;
  ChainStage stage;
};

// The one table of stage names the modern tool reads and writes.
constexpr std::array<NamedStage, 7> kStageNames{{
    {"lz77", {StageKind::lz77, 0, false}},
    {"lz77-vram", {StageKind::lz77, 0, true}},
    {"rle", {StageKind::runLength, 0, false}},
    {"huff4", {StageKind::huffman, 4, false}},
    {"huff8", {StageKind::huffman, 8, false}},
    {"diff8", {StageKind::diff, 8, false}},
    {"diff16", {StageKind::diff, 16, false}},
}};

bool sameStage(const ChainStage& a, const ChainStage& b) {
  return a.kind == b.kind && a.bits == b.bits && a.vram == b.vram;
}

std::string knownNames() {
  std::string names = "none, auto";
  for (const NamedStage& named : kStageNames) names += ", " + std::string(named.name);
  return names;
}

struct StageOutput {
  bool ok = false;
  std::string error;
  std::vector<uint8_t> bytes;
};

StageOutput runStage(std::span<const uint8_t> in, const ChainStage& stage) {
  StageOutput result;
  switch (stage.kind) {
    case StageKind::lz77:
      // Until an optimal parser is in place both parses use the greedy
      // search; lz77-vram is the same search from displacement 2 on.
      result.bytes.resize(lz77Bound(in.size()));
      result.bytes.resize(encodeLz77(in, stage.vram ? 2 : 1, result.bytes));
      break;
    case StageKind::runLength:
      result.bytes.resize(runLengthBound(in.size()));
      result.bytes.resize(encodeRunLength(in, result.bytes));
      break;
    case StageKind::diff:
      if (stage.bits == 16 && in.size() % 2 != 0) {
        result.error =
            "diff16 needs an even number of bytes, and there are " + std::to_string(in.size());
        return result;
      }
      result.bytes.resize(diffFilterBound(in.size()));
      result.bytes.resize(encodeDiff(in, static_cast<int>(stage.bits), result.bytes));
      break;
    case StageKind::huffman: {
      result.bytes.resize(huffmanBound(in.size()));
      const HuffmanResult huffman = encodeHuffman(in, static_cast<int>(stage.bits), result.bytes);
      if (!huffman.ok) {
        result.error =
            stageName(stage) + ": the Huffman tree of this data does not fit a tree table";
        return result;
      }
      result.bytes.resize(huffman.length);
      break;
    }
  }
  result.ok = true;
  return result;
}

Compressed runChain(std::span<const uint8_t> data, std::vector<ChainStage> stages, bool vram) {
  Compressed result;
  if (vram && !stages.empty() && stages.front().kind == StageKind::lz77) stages.front().vram = true;
  std::vector<uint8_t> current(data.begin(), data.end());
  for (const ChainStage& stage : stages) {
    if (current.size() > kMaxHeaderSize) {
      result.error = std::to_string(current.size()) + " bytes are too many for " +
                     stageName(stage) + ": a block header states at most " +
                     std::to_string(kMaxHeaderSize);
      return result;
    }
    StageOutput output = runStage(current, stage);
    if (!output.ok) {
      result.error = std::move(output.error);
      return result;
    }
    current = std::move(output.bytes);
    result.format = current[0];
  }
  result.ok = true;
  result.bytes = std::move(current);
  result.chain = stages.empty() ? "" : compressionName(stages);
  return result;
}

// auto's candidates, in the order tried (a tie keeps the earlier one): the
// single stages, then each differential filter followed by each of them.
std::vector<std::vector<ChainStage>> autoCandidates() {
  const std::vector<ChainStage> singles = {
      {StageKind::lz77, 0, false},
      {StageKind::runLength, 0, false},
      {StageKind::huffman, 4, false},
      {StageKind::huffman, 8, false},
  };
  std::vector<std::vector<ChainStage>> candidates = {{}};
  for (const ChainStage& single : singles) candidates.push_back({single});
  for (const uint32_t bits : {8u, 16u}) {
    const ChainStage diff{StageKind::diff, bits, false};
    candidates.push_back({diff});
    for (const ChainStage& single : singles) candidates.push_back({diff, single});
  }
  return candidates;
}

Compressed compressAutomatically(std::span<const uint8_t> data, LzParse parse, bool vram) {
  Compressed best;
  std::string sizes;
  for (const std::vector<ChainStage>& candidate : autoCandidates()) {
    const bool hasDiff16 = !candidate.empty() && candidate.front().kind == StageKind::diff &&
                           candidate.front().bits == 16;
    if (hasDiff16 && data.size() % 2 != 0) continue;
    Compressed tried = compress(data, Compression{false, candidate}, parse, vram);
    if (!tried.ok) continue;
    sizes += (sizes.empty() ? "" : ", ") + (tried.chain.empty() ? "none" : tried.chain) + " " +
             std::to_string(tried.bytes.size());
    if (!best.ok || tried.bytes.size() < best.bytes.size()) best = std::move(tried);
  }
  if (!best.ok) {
    best.error = "auto found no candidate that encodes this data";
    return best;
  }
  best.autoReport = "chose " + (best.chain.empty() ? std::string("none") : best.chain) + " (" +
                    std::to_string(best.bytes.size()) + " bytes); " + sizes;
  return best;
}

}  // namespace

std::string parseCompression(std::string_view text, Compression& compression) {
  compression = {};
  if (text == "none") return {};
  if (text == "auto") {
    compression.automatic = true;
    return {};
  }
  while (true) {
    const size_t comma = text.find(',');
    const std::string_view name = text.substr(0, comma);
    const NamedStage* found = nullptr;
    for (const NamedStage& named : kStageNames) {
      if (named.name == name) found = &named;
    }
    if (found == nullptr) {
      return "'" + std::string(name) + "' is not a compression (" + knownNames() +
             ", or stages joined by commas)";
    }
    compression.stages.push_back(found->stage);
    if (comma == std::string_view::npos) return {};
    text.remove_prefix(comma + 1);
  }
}

std::string stageName(const ChainStage& stage) {
  for (const NamedStage& named : kStageNames) {
    if (sameStage(named.stage, stage)) return std::string(named.name);
  }
  return "?";
}

std::string compressionName(const std::vector<ChainStage>& stages) {
  if (stages.empty()) return "none";
  std::string name;
  for (const ChainStage& stage : stages) name += (name.empty() ? "" : ",") + stageName(stage);
  return name;
}

Compressed compress(std::span<const uint8_t> data, const Compression& compression, LzParse parse,
                    bool vram) {
  (void)parse;
  if (compression.automatic) return compressAutomatically(data, parse, vram);
  return runChain(data, compression.stages, vram);
}

}  // namespace tarn
