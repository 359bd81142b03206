#include "tools/tarnunpack/chain_peel.h"

#include <cstdio>

#include "encode/stage_header.h"

namespace tarn {
namespace {

// The suffix that records a stage, and whether a type byte is that stage's.
const char* suffixOf(char stage) {
  switch (stage) {
    case 'd':
      return "_Diff";
    case 'r':
      return "_RL";
    case 'l':
      return "_LZ";
    default:
      return "_Huff";
  }
}

bool typeMatches(char stage, uint8_t type) {
  switch (stage) {
    case 'd':
      return type == (kTypeDiff | 1) || type == (kTypeDiff | 2);
    case 'r':
      return type == kTypeRunLength;
    case 'l':
      return type == kTypeLz77;
    default:
      return type == (kTypeHuffman | 4) || type == (kTypeHuffman | 8);
  }
}

std::string hex(uint8_t type) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02x", type);
  return text;
}

// "block 2 of 3 (_LZ)": where in the chain, as the name records it.
std::string place(size_t index, const PeelRequest& request) {
  return "block " + std::to_string(index + 1) + " of " + std::to_string(request.stages.size()) +
         " (" + suffixOf(request.stages[index]) + ")";
}

bool peelExact(std::span<const uint8_t> data, const PeelRequest& request, PeelOutcome& outcome) {
  const PeelResult peel = peelBlocks(data, request.stages.size());
  if (!peel.ok) {
    outcome.error = request.stages.empty() ? peel.error : place(0, request) + ": " + peel.error;
    return false;
  }
  for (size_t i = 0; i < peel.chain.size(); ++i) {
    const BlockInfo& block = peel.chain[i];
    if (!typeMatches(request.stages[i], block.type)) {
      outcome.error =
          place(i, request) + " is " + blockKind(block.type) + " (type " + hex(block.type) + ")";
      return false;
    }
  }
  if (peel.chain.size() < request.stages.size()) {
    // The next block did not decode; its decoder says why.
    const DecodeResult next = decodeBlock(peel.data);
    outcome.error = place(peel.chain.size(), request) + ": " + next.error;
    return false;
  }
  outcome.chain = peel.chain;
  outcome.data = peel.data;
  // A raw header word ends the chain; peelBlocks stops before looking for one.
  const DecodeResult raw = decodeBlock(outcome.data);
  const std::vector<uint8_t>& rest = outcome.data;
  if (rest.size() >= 4 && rest[0] == kTypeRaw && raw.ok) {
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
  switch (type) {
    case kTypeRaw:
      return "raw header";
    case kTypeLz77:
      return "LZ77";
    case kTypeHuffman | 4:
      return "Huffman 4-bit";
    case kTypeHuffman | 8:
      return "Huffman 8-bit";
    case kTypeRunLength:
      return "run-length";
    case kTypeDiff | 1:
      return "diff 8-bit";
    case kTypeDiff | 2:
      return "diff 16-bit";
    default:
      return "unknown";
  }
}

PeelOutcome peelData(std::span<const uint8_t> data, const PeelRequest& request) {
  PeelOutcome outcome;
  if (request.exact) {
    if (!peelExact(data, request, outcome)) return outcome;
  } else {
    PeelResult peel = peelBlocks(data);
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
