/*
 * Reads the text of a compression option into a list of stages and runs bytes through them.
 * parseCompression fills a Compression; compress then runs that chain as it stands or, for auto,
 * lets the encoder pick the smallest. Both ways end in finish, which boils the encoder's result
 * down to the bytes, the outermost type byte, the chain's name and the scratch size. A refusal, or
 * memory running out, comes back as a reason with ok false, so callers test ok before using the
 * rest.
 */
#include "tools/tarn/compression.h"

#include <algorithm>
#include <new>
#include <utility>

#include "format/name_lookup.h"

namespace tarn {
namespace {

std::string knownNames() {
  return "none, auto, " + namesOf(kModernStages);
}

/// The chain as it runs, under `vram` in its video-memory form.
std::vector<PackStage> asRun(const std::vector<PackStage>& chain, bool vram) {
  std::vector<PackStage> run;
  for (size_t i = 0; i < chain.size(); ++i) run.push_back(stageAsRun(chain, i, vram));
  return run;
}

Compressed finish(PackResult&& result) {
  Compressed compressed;
  if (!result.ok) {
    compressed.reason = std::move(result.reason);
    return compressed;
  }
  compressed.ok = true;
  std::vector<PackStage> stages;
  for (const PackStageInfo& info : result.stages) stages.push_back(info.stage);
  compressed.chain = chainName(stages);
  compressed.format = result.stages.empty() ? 0 : result.stages.back().type;
  compressed.stageCount = static_cast<uint32_t>(result.stages.size());
  // A loader decodes every block but the last through scratch buffers: the
  // stored block into the one before it, and so on inwards.
  for (size_t i = 0; i + 1 < result.stages.size(); ++i) {
    // Rounds up to whole words: 10 bytes give (10 + 3) / 4 * 4 = 12, and 12 stays 12. The loop's
    // bound adds to i rather than subtracting from the size, which would wrap round for plain data
    // with no stages.
    const size_t rounded = (result.stages[i].outputSize + 3) / 4 * 4;
    compressed.scratchSize = std::max(compressed.scratchSize, static_cast<uint32_t>(rounded));
  }
  compressed.bytes = std::move(result.bytes);
  return compressed;
}

std::string displayName(const std::vector<PackStage>& chain) {
  return chain.empty() ? std::string("none") : chainName(chain);
}

Compressed compressAutomatically(std::span<const uint8_t> data, const PackOptions& options) {
  AutoPackResult best = packSmallest(data, options);
  // Only the result is moved out of best, so its candidates can still be listed below.
  Compressed compressed = finish(std::move(best.result));
  if (!compressed.ok) return compressed;
  for (const PackCandidate& candidate : best.candidates) {
    if (!candidate.ok) continue;
    compressed.candidates.push_back(
        {displayName(asRun(candidate.chain, options.vram)), candidate.size});
  }
  return compressed;
}

}  // namespace

std::string parseCompression(std::string_view text, Compression& compression) {
  // Clears whatever an earlier value left. After a refusal the stages read before the fault
  // remain, so callers use the result only when "" came back.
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
      // A name is quoted whole only while it is short: an options file may
      // hold a value of a megabyte.
      std::string reason(1, '\'');
      return reason.append(name.substr(0, 60))
          .append(name.size() > 60 ? "...' is not a compression (" : "' is not a compression (")
          .append(knownNames())
          .append(", or stages joined by commas)");
    }
    // Tested before the push, so a chain of exactly kMaxModernStages passes and the next name is
    // refused.
    if (compression.stages.size() == kMaxModernStages) {
      return "a chain holds at most " + std::to_string(kMaxModernStages) + " stages";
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
    failed.reason = "out of memory";
    return failed;
  }
}

}  // namespace tarn
