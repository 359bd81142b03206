#pragma once
// What the modern tool writes for one asset, independent of the output form:
// the symbol prefix, the sections (each one array of stored bytes with what a
// game needs to decode it) and the counts that describe the asset. The C,
// assembly, binary and header writers all render this one model, so a new
// section or count needs no change in any writer.

#include <cstdint>
#include <string>
#include <vector>

namespace tarn {

/// One stored array of an asset.
struct AssetSection {
  std::string symbol;          ///< array name in C and assembly, e.g. "title_tiles"
  std::string macroPrefix;     ///< prefix of its header macros, e.g. "TITLE_TILES"
  std::string binSuffix;       ///< appended to the output base in binary form, e.g. ".tiles.bin"
  std::vector<uint8_t> bytes;  ///< the stored bytes, block headers and padding included
  uint32_t decodedSize = 0;    ///< bytes once every stage is undone
  uint8_t format = 0;          ///< type byte of the outermost block; 0 when stored plain
  std::string chain;           ///< stages in the order they ran, e.g. "diff16,lz77"; "" when plain
  uint32_t stageCount = 0;     ///< how many stages the chain has; 0 when plain
  /// Size of each of the two scratch buffers a loader decodes the chain
  /// through (the largest block between two stages, rounded up to 4); 0 for
  /// fewer than two stages.
  uint32_t scratchSize = 0;
  /// Where the game decodes the section: "vram" (video or palette memory,
  /// 16-bit stores only) or "wram" (work memory).
  std::string memory = "wram";
  /// 1: an array of bytes, what every encoded section is. 2: a table of
  /// 16-bit values (stored little-endian, never compressed) that a game
  /// indexes directly, so C declares it `uint16_t` and assembly lists
  /// halfwords; the bytes and SIZE stay counted in bytes.
  unsigned elementBytes = 1;
};

/// A named number in the header: `NAME_<suffix>`, e.g. {"WIDTH", 16}.
struct AssetCount {
  std::string suffix;
  int64_t value = 0;
};

/// A named word in the header, written as a string literal after the
/// counts: `NAME_<suffix> "value"`, e.g. {"MAP_LAYOUT", "flat"}. The value
/// holds no quotes or backslashes.
struct AssetText {
  std::string suffix;
  std::string value;
};

struct Asset {
  std::string name;    ///< the symbol prefix, already a C identifier
  std::string source;  ///< the input file, named in the generated files' first comment
  std::string tool;    ///< "tarn gfx" or "tarn pack", for that same comment
  std::vector<AssetSection> sections;
  std::vector<AssetCount> counts;
  std::vector<AssetText> texts;
};

}  // namespace tarn
