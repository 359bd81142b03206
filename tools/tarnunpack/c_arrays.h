#pragma once
// Reading back the C source that the tools write: constant arrays of u8, u16
// or u32 items, turned into the bytes they stand for.
//
// The reader takes what the tools write and the usual hand edits of it: any
// white space and line ends (CR LF included), // and /* */ comments,
// preprocessor lines (#include, #pragma), the qualifiers const, static and
// volatile and __attribute__((...)) around a declaration, items in hexadecimal
// (0x...) or decimal with or without a last comma. The array name is taken
// as written up to '[' even when it is no C identifier (without -s the tools
// keep the directories of a path in it, as in data/map_RL).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarn {

/// One array of the source.
struct CArray {
  std::string name;
  unsigned elementBytes = 1;   ///< 1 for u8, 2 for u16, 4 for u32
  std::string dimension;       ///< the text between '[' and ']', blanks trimmed
  std::vector<uint8_t> bytes;  ///< the items, each stored little-endian
  unsigned line = 0;           ///< line of the declaration, counted from 1
};

struct CArraysResult {
  bool ok = false;
  std::string error;  ///< "line N: what is wrong", when !ok
  std::vector<CArray> arrays;
};

/// True when `file` is to be read as C source: it starts (after an optional
/// UTF-8 byte order mark) with "#include" or "const". No stage block, and no
/// palette that a real image could have, starts that way.
bool looksLikeCSource(std::span<const uint8_t> file);

/// Parses every array declaration of `text`. An item too large for its
/// element type, a declaration cut short and anything that is no declaration
/// are errors.
CArraysResult parseCArrays(std::string_view text);

/// The numbers and operators of a dimension: what the tools' declarations
/// say about the data.
struct Dimension {
  enum class Form : uint8_t {
    kUnknown,     ///< none of the forms below
    kCount,       ///< "N": an item count (TarnComp, stage layouts, u16 palettes)
    kHalf,        ///< "N/2": u32 palettes of N entries
    kCharacters,  ///< "A*B/8*C/8 + D": units per character, width, height, header units
    kBitmap,      ///< "A*B + D": row size, height, header units (u8); width, height (u16)
  };
  Form form = Form::kUnknown;
  uint64_t a = 0, b = 0, c = 0, d = 0;
  /// The value of the expression as C computes it (left to right, integer
  /// division); 0 for kUnknown.
  uint64_t value = 0;
};

Dimension readDimension(std::string_view text);

}  // namespace tarn
