#pragma once
// Integer literals and integer constant expressions as a C compiler reads
// them, for the array readers: the items and dimensions of arrays and the
// conditions of #if lines; and the looser items of the modern reader.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tarn {

/// C's white space, digits, identifier characters and hexadecimal digits
/// (-1 for a character that is none).
inline bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}
inline bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
inline bool isIdentifierChar(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
inline int hexValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

/// An integer literal as C reads it: hexadecimal after "0x", octal after a
/// leading 0, decimal otherwise; binary after "0b" only where the caller asks
/// (the assembler and the modern reader take it, TarnUnpack's C does not). Reading stops at the
/// first character that is no digit of the base; `value` saturates above 2^64 - 1.
struct Literal {
  size_t length = 0;  ///< characters read, 0 when there is no literal
  uint64_t value = 0;
  bool overflow = false;    ///< above 2^64 - 1
  bool badOctal = false;    ///< an 8 or 9 among the digits of an octal literal
  bool hexOrOctal = false;  ///< its type may be unsigned (C's rule for unsuffixed literals)
};

/// Reads the literal that starts at `text[at]`; length 0 when none does.
Literal readLiteral(std::string_view text, size_t at, bool binary = false);

/// One item of the modern reader, as one piece of text: an optional '-', a
/// literal of any base (binary included) and any run of u, U, l and L after
/// it. Empty when the text is anything else or the magnitude passes
/// 2^32 - 1; a negative item is stored as two's complement.
std::optional<int64_t> readSignedItem(std::string_view text);

/// Appends `value` as `width` little-endian bytes; false, appending nothing,
/// when it does not fit (a negative item fits when it does as two's complement).
bool appendSignedItem(std::vector<uint8_t>& out, int64_t value, unsigned width);

/// The value of an integer constant expression (see c_constants.cpp for what
/// is read and how it is typed).
struct Evaluated {
  bool ok = false;
  uint64_t value = 0;     // the value's bits, two's complement when negative
  bool negative = false;  // of a signed type and below 0
};

Evaluated evaluateIntegerExpression(std::string_view text);

}  // namespace tarn
