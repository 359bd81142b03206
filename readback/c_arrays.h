#pragma once
// Reading back the C source that the tools write: constant arrays of u8, u16
// or u32 items, turned into the bytes they stand for. What follows is the
// strict reading; CArraySyntax below says what the loose one adds.
//
// The reader takes what the tools write and the usual hand edits of it, and
// reads them as a C compiler does: any white space and line ends (CR LF
// included), // and /* */ comments, lines joined by a backslash at their end
// (also inside a // comment, which then goes on), a byte order mark, the
// qualifiers const, static and volatile and __attribute__((...)) around a
// declaration, items in hexadecimal (0x...), octal (a leading 0) or decimal
// with or without a last comma. Preprocessor directives are taken only at
// the start of a line: #include, #pragma, #define and #undef are passed over
// (macros are not expanded), #if, #elif, #else and #endif choose the groups
// that are read when their conditions are integer expressions; every other
// directive, a condition that needs a macro and a '#' in mid-line are
// refused with their line. The array name is taken as written up to '['
// even when it is no C identifier (without -s the tools keep the
// directories of a path in it, as in data/map_RL).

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
  std::string reason;  ///< "line N: what is wrong", when !ok
  std::vector<CArray> arrays;
};

/// How much of C a caller takes beyond the strict reading above, and its
/// limits. TarnUnpack reads strictly; `tarn unpack` reads loosely: any type
/// words before the name (the width from them: 16-bit names give 2 bytes,
/// 32-bit names 4, anything else 1), a '-', "0b" and u/U/l/L suffixes on
/// items, every directive line passed over unread, and whatever is no
/// initialised array (a scalar, a struct, an extern declaration) passed over.
struct CArraySyntax {
  bool loose = false;
  /// The longest text read; longer text is refused before it is read.
  uint64_t maxTextBytes = 0;
  /// The deepest nesting of #if groups (strict reading only).
  size_t maxGroups = 4096;
};

/// True when `file` is to be read as C source: it starts (after an optional
/// UTF-8 byte order mark) with "#include" or "const". No stage block, and no
/// palette that a real image could have, starts that way.
bool looksLikeCSource(std::span<const uint8_t> file);

/// Parses every array declaration of `text`. An item too large for its
/// element type, a declaration cut short and (strictly) anything that is no
/// declaration are errors.
CArraysResult parseCArrays(std::string_view text, const CArraySyntax& syntax);

/// What a dimension says: its value as C computes it and, when it has one
/// of the forms the tools write, the numbers of that form.
struct Dimension {
  enum class Form : uint8_t {
    unknown,     ///< none of the forms below
    count,       ///< "N": an item count (TarnComp, stage layouts, u16 palettes)
    half,        ///< "N/2": u32 palettes of N entries
    characters,  ///< "A*B/8*C/8 + D": units per character, width, height, header units
    bitmap,      ///< "A*B + D": row size, height, header units (u8); width, height (u16)
  };
  Form form = Form::unknown;
  uint64_t a = 0, b = 0, c = 0, d = 0;
  /// True when the text is an integer constant expression that C evaluates
  /// to a size (see evaluation in c_arrays.cpp); false for "", sizeof, names,
  /// signed overflow, a division by zero or a negative or impossible size.
  bool evaluated = false;
  /// The value as C computes it (int and long arithmetic, integer division);
  /// 0 when not evaluated.
  uint64_t value = 0;
};

Dimension readDimension(std::string_view text);

/// A name or word from the input as messages show it: bytes outside printable
/// ASCII and the backslash as \xNN, cut after 64 bytes with "...".
std::string displayName(std::string_view name);

}  // namespace tarn
