#include "tools/tarn/compression.h"

#include <new>
#include <utility>

namespace tarn {
namespace {

constexpr PackStage kAllStages[] = {PackStage::lz77,  PackStage::lz77Vram, PackStage::runLength,
                                    PackStage::huff4, PackStage::huff8,    PackStage::diff8,
                                    PackStage::diff16};

std::string knownNames() {
  std::string names = "none, auto";
  for (const PackStage stage : kAllStages) names += ", " + std::string(packStageName(stage));
  return names;
}

/// The chain as it runs: under `vram` a first lz77 is lz77-vram.
std::vector<PackStage> asRun(std::vector<PackStage> chain, bool vram) {
  if (vram && !chain.empty() && chain.front() == PackStage::lz77)
    chain.front() = PackStage::lz77Vram;
  return chain;
}

Compressed finish(PackResult&& result) {
  Compressed compressed;
  if (!result.ok) {
    compressed.error = std::move(result.reason);
    return compressed;
  }
  compressed.ok = true;
  std::vector<PackStage> stages;
  for (const PackStageInfo& info : result.stages) stages.push_back(info.stage);
  compressed.chain = chainName(stages);
  compressed.format = result.stages.empty() ? 0 : result.stages.back().type;
  compressed.bytes = std::move(result.bytes);
  return compressed;
}

std::string displayName(const std::vector<PackStage>& chain) {
  return chain.empty() ? std::string("none") : chainName(chain);
}

Compressed compressAutomatically(std::span<const uint8_t> data, const PackOptions& options) {
  AutoPackResult best = packSmallest(data, options);
  std::string sizes;
  for (const PackCandidate& candidate : best.candidates) {
    if (!candidate.ok) continue;
    sizes += (sizes.empty() ? "" : ", ") + displayName(asRun(candidate.chain, options.vram)) + " " +
             std::to_string(candidate.size);
  }
  Compressed compressed = finish(std::move(best.result));
  if (compressed.ok) {
    compressed.autoReport = "chose " + (compressed.chain.empty() ? "none" : compressed.chain) +
                            " (" + std::to_string(compressed.bytes.size()) + " bytes); " + sizes;
  }
  return compressed;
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
    const std::optional<PackStage> stage = packStageByName(name);
    if (!stage && (name == "none" || name == "auto")) {
      // Whole choices of their own, not stages: "none,lz77" is a mistake.
      std::string reason(1, '\'');
      return reason.append(name).append("' stands alone and cannot be part of a chain");
    }
    if (!stage) {
      std::string reason(1, '\'');
      return reason.append(name)
          .append("' is not a compression (")
          .append(knownNames())
          .append(", or stages joined by commas)");
    }
    compression.stages.push_back(*stage);
    if (comma == std::string_view::npos) return {};
    text.remove_prefix(comma + 1);
  }
}

std::string chainName(std::span<const PackStage> stages) {
  std::string name;
  for (const PackStage stage : stages) {
    if (!name.empty()) name += ',';
    name += packStageName(stage);
  }
  return name;
}

Compressed compress(std::span<const uint8_t> data, const Compression& compression, Lz77Parse parse,
                    bool vram) {
  const PackOptions options{parse, vram};
  try {
    if (compression.automatic) return compressAutomatically(data, options);
    return finish(runPackChain(data, compression.stages, options));
  } catch (const std::bad_alloc&) {
    Compressed failed;
    failed.error = "out of memory";
    return failed;
  }
}

}  // namespace tarn
