#include "tools/tarnunpack/chain_peel.h"

#include <cstdio>

#include "format/stages.h"

namespace tarn {
namespace {

// The stage a letter of the name record stands for; the record holds only
// letters of the stage table.
const StageInfo& stageOf(char letter) {
  return *stageByLetter(letter);
}

std::string hex(uint8_t type) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02x", type);
  return text;
}

// "block 2 of 3 (_LZ)": where in the chain, as the name records it.
std::string place(size_t index, const PeelRequest& request) {
  return "block " + std::to_string(index + 1) + " of " + std::to_string(request.stages.size()) +
         " (" + std::string(stageOf(request.stages[index]).suffix) + ")";
}

bool peelExact(std::span<const uint8_t> data, const PeelRequest& request, DecodeBudget& budget,
               PeelOutcome& outcome) {
  PeelResult peel = peelBlocks(data, request.stages.size(), &budget);
  if (!peel.ok) {
    const bool named = !request.stages.empty() && !peel.overBudget;
    outcome.error = named ? place(0, request) + ": " + peel.error : peel.error;
    return false;
  }
  for (size_t i = 0; i < peel.chain.size(); ++i) {
    const BlockInfo& block = peel.chain[i];
    if (!stageOf(request.stages[i]).hasType(block.type)) {
      outcome.error =
          place(i, request) + " is " + blockKind(block.type) + " (type " + hex(block.type) + ")";
      return false;
    }
  }
  if (peel.chain.size() < request.stages.size()) {
    // The next block did not decode; its decoder says why, decoding it again.
    if (!budget.charge(peel.data)) {
      outcome.error = budget.exceeded();
      return false;
    }
    const DecodeResult next = decodeBlock(peel.data);
    outcome.error = place(peel.chain.size(), request) + ": " + next.error;
    return false;
  }
  outcome.chain = std::move(peel.chain);
  outcome.data = std::move(peel.data);
  // A raw header word ends the chain; peelBlocks stops before looking for one.
  // It decodes nothing: only its size is checked against the data.
  const std::vector<uint8_t>& rest = outcome.data;
  const bool rawType = rest.size() >= 4 && rest[0] == kTypeRaw;
  const DecodeResult raw = rawType ? decodeBlock(rest) : DecodeResult{};
  if (rawType && raw.ok) {
    outcome.chain.push_back({kTypeRaw, headerSize(rest.data()), rest.size()});
  } else if (request.expectRawHeader) {
    outcome.error = "the name or declaration records a raw header word, but ";
    if (rest.size() < 4) {
      outcome.error += "the data holds " + std::to_string(rest.size()) + " bytes";
    } else if (rest[0] != kTypeRaw) {
      outcome.error += "the data starts with type byte " + hex(rest[0]);
    } else {
      outcome.error += raw.error;
    }
    return false;
  }
  return true;
}

}  // namespace

std::string blockKind(uint8_t type) {
  if (type == kTypeRaw) return "raw header";
  const StageInfo* stage = stageByType(type);
  if (stage == nullptr) return "unknown";
  // The low bits of the type: unit bytes of the filter, symbol bits of the code.
  switch (stage->kind) {
    case StageKind::diff:
      return "diff " + std::to_string((type & 0x0F) * 8) + "-bit";
    case StageKind::runLength:
      return "run-length";
    case StageKind::lz77:
      return "LZ77";
    case StageKind::huffman:
      return "Huffman " + std::to_string(type & 0x0F) + "-bit";
  }
  return "unknown";
}

PeelOutcome peelData(std::span<const uint8_t> data, const PeelRequest& request,
                     DecodeBudget& budget) {
  PeelOutcome outcome;
  if (request.exact) {
    if (!peelExact(data, request, budget, outcome)) return outcome;
  } else {
    PeelResult peel = peelBlocks(data, SIZE_MAX, &budget);
    if (peel.overBudget) {
      outcome.error = std::move(peel.error);
      return outcome;
    }
    // A raw header word alone counts as a block here: its size is checked.
    if (!peel.ok) {
      if (request.requireBlock) {
        outcome.error = "no stage block: " + peel.error;
        return outcome;
      }
      peel.chain.clear();
      peel.data.assign(data.begin(), data.end());
    }
    outcome.chain = std::move(peel.chain);
    outcome.data = std::move(peel.data);
  }
  outcome.rawHeader = !outcome.chain.empty() && outcome.chain.back().type == kTypeRaw;
  if (request.expectRawHeader && !outcome.rawHeader) {
    outcome.error = "the name or declaration records a raw header word, but the data has none";
    return outcome;
  }
  outcome.ok = true;
  return outcome;
}

std::string chainReport(const PeelOutcome& peel) {
  std::string report;
  char line[160];
  for (const BlockInfo& block : peel.chain) {
    if (block.type == kTypeRaw) {
      const bool halfwords = block.statedSize != block.encodedSize;
      std::snprintf(line, sizeof line, "0x00 raw header: stated %u %s, data %zu bytes\n",
                    block.statedSize, halfwords ? "halfwords" : "bytes", block.encodedSize);
    } else {
      std::snprintf(line, sizeof line,
                    "%s %s: stated %u bytes, encoded %zu bytes, destination %zu bytes\n",
                    hex(block.type).c_str(), blockKind(block.type).c_str(), block.statedSize,
                    block.encodedSize, roundUpToWord(block.statedSize));
    }
    report += line;
  }
  std::snprintf(line, sizeof line, "data: %zu bytes\n", peel.data.size());
  report += line;
  return report;
}

}  // namespace tarn
