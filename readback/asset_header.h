#pragma once
// Reading back the header that `tarn gfx` and `tarn pack` write beside their
// output: its #define lines give every section's stored size, decoded size,
// outermost type byte and chain of stages, and the counts that describe the
// asset (width, height, depth, tiles, map entries). The unpacker learns from
// them alone what to decode and how to lay the pixels out.
//
// Sections are found by their four macros P_SIZE, P_DECODED_SIZE, P_FORMAT
// and P_CHAIN; the asset's prefix NAME is what the non-map sections (TILES,
// PALETTE, BITMAP, DATA) leave in front of their name. A map is MAP, or
// <STEM>_MAP when several images share one tile set. Numbers are decimal or
// hexadecimal of at most 2^32 in magnitude; anything larger is no number.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarn {

/// One section as the header describes it.
struct HeaderSection {
  std::string key;          ///< the section's part of the macro names: "TILES", "LEVEL1_MAP"
  std::string macroPrefix;  ///< NAME_ + key: "TITLE_TILES"
  uint64_t size = 0;        ///< stored bytes, blocks and padding included
  uint64_t decodedSize = 0;
  uint8_t format = 0;              ///< type byte of the outermost block, 0 when stored plain
  std::vector<std::string> chain;  ///< stage names in the order they ran (outermost last)
  /// What a loader needs, from P_BUFFER_SIZE, P_STAGES and P_SCRATCH_SIZE
  /// (headers written before these macros have none of them).
  std::optional<uint64_t> bufferSize;   ///< the decoded size rounded up to 4
  std::optional<uint64_t> stageCount;   ///< stages of the chain, 0 when stored plain
  std::optional<uint64_t> scratchSize;  ///< largest block between two stages, rounded up to 4
  std::optional<std::string> memory;    ///< P_MEMORY: "vram" or "wram"
};

struct AssetHeader {
  std::string prefix;  ///< NAME in upper case, as the macros spell it
  std::vector<HeaderSection> sections;
  std::map<std::string, int64_t> counts;  ///< NAME_<suffix> numbers: "WIDTH" -> 16
  /// NAME_<suffix> string literals other than the chains: "MAP_LAYOUT" -> "flat"
  std::map<std::string, std::string> texts;
  bool declaresSymbols = false;  ///< extern declarations: the C or assembly form

  const HeaderSection* section(std::string_view key) const;
  std::optional<int64_t> count(std::string_view suffix) const;
  std::optional<std::string> text(std::string_view suffix) const;
};

struct AssetHeaderResult {
  bool ok = false;
  std::string reason;  ///< "line N: ..." or what is missing, when !ok
  AssetHeader header;
};

/// Parses the header text. Fails when a section's macros are incomplete or
/// malformed, or when no section is described at all.
AssetHeaderResult parseAssetHeader(std::string_view text);

}  // namespace tarn
