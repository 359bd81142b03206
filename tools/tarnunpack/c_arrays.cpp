/*
 * Reads C source made of array definitions back into bytes, and sorts the expression between an
 * array's brackets into known forms. parseCArrays moves a single Reader through the text; it holds
 * the position, the line and the first error. Each parsing step returns false on failure and its
 * caller passes that up at once, so one error ends the parse and discards the arrays already read.
 * readDimension is separate: it tokenizes the bracket text and picks a form by its sequence of
 * operators.
 */
#include "tools/tarnunpack/c_arrays.h"

#include <array>

namespace tarn {
namespace {

// Plain comparisons, so bytes above 0x7F, negative where char is signed, simply match nothing; the
// <cctype> functions must not be given such values.
bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
bool isIdentifierChar(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
// Returns -1 for anything but a hex digit; callers test for that before converting to unsigned.
int hexValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A position in the text that knows its line. Every error is reported at the
// line where the cursor stands.
class Reader {
 public:
  // Keeps a view, not a copy: the text must outlive the Reader and the views it returns.
  explicit Reader(std::string_view text) : text_(text) {}

  bool atEnd() const { return pos_ >= text_.size(); }
  // The '\0' at the end matches no character the parser looks for, but a NUL in the text looks the
  // same, so loops test atEnd() as well.
  char peek() const { return atEnd() ? '\0' : text_[pos_]; }
  unsigned line() const { return line_; }
  // Must not be called at the end, as it reads the current character unchecked. A newline counts
  // only once passed, so an error at it names the line it closes.
  void advance() {
    if (text_[pos_] == '\n') ++line_;
    ++pos_;
  }
  // Returns false so that callers can write `return fail(...)`. Only the first message is kept.
  bool fail(const std::string& message) {
    if (error_.empty()) error_ = "line " + std::to_string(line_) + ": " + message;
    return false;
  }
  const std::string& error() const { return error_; }

  // Skips white space and comments; fails on a comment that never ends.
  bool skipSpace() {
    for (;;) {
      while (!atEnd() && isSpace(peek())) advance();
      // substr accepts a position equal to the size and yields an empty view, but throws beyond
      // it, so `pos_` may never pass the end.
      if (text_.substr(pos_, 2) == "//") {
        while (!atEnd() && peek() != '\n') advance();
      } else if (text_.substr(pos_, 2) == "/*") {
        // An unclosed comment runs to the end of the text; restoring this line makes the message
        // point to where it opened.
        const unsigned start = line_;
        advance();
        advance();
        while (!atEnd() && text_.substr(pos_, 2) != "*/") advance();
        if (atEnd()) {
          line_ = start;
          return fail("comment never ends");
        }
        advance();
        advance();
      } else {
        return true;
      }
    }
  }

  // Skips a preprocessor line, continuation lines included.
  void skipDirective() {
    while (!atEnd() && peek() != '\n') {
      // Steps over the backslash so that the next character, a newline included, is skipped
      // without ending the loop. The second atEnd() test covers a backslash that ends the text.
      if (peek() == '\\') advance();
      if (!atEnd()) advance();
    }
  }

  // Empty when the next character cannot be part of an identifier; callers take that as "no word
  // here". A leading digit is accepted.
  std::string_view identifier() {
    const size_t start = pos_;
    while (!atEnd() && isIdentifierChar(peek())) advance();
    return text_.substr(start, pos_ - start);
  }

  // The array name: everything up to '[' or white space.
  std::string_view name() {
    const size_t start = pos_;
    while (!atEnd() && !isSpace(peek()) && peek() != '[' && peek() != '=' && peek() != ';') {
      advance();
    }
    return text_.substr(start, pos_ - start);
  }

  // Text up to (not including) `end`, which must come before the end of the text.
  bool until(char end, std::string_view& out) {
    const size_t start = pos_;
    while (!atEnd() && peek() != end) advance();
    // On failure `out` is untouched and the cursor is at the end of the text.
    if (atEnd()) return false;
    out = text_.substr(start, pos_ - start);
    return true;
  }

  bool expect(char c, const char* what) {
    if (!skipSpace()) return false;
    // The cursor stays on the unexpected character, which lets found() name it.
    if (peek() != c) return fail(std::string("expected ") + what + found());
    advance();
    return true;
  }

  // " but found 'x'" or " but the text ends", for messages.
  std::string found() const {
    if (atEnd()) return " but the text ends";
    const char c = peek();
    // The casts matter where char is signed: byte 0xE9 would otherwise be negative; it is reported
    // as 233.
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) {
      return " but found a byte " + std::to_string(static_cast<unsigned char>(c));
    }
    return std::string(" but found '") + c + "'";
  }

  // Skips "(( ... ))" after __attribute__, nested parentheses included.
  bool skipParentheses() {
    if (!skipSpace()) return false;
    if (peek() != '(') return fail("expected '(' after __attribute__" + found());
    int depth = 0;
    // The first pass meets the '(' tested above, so depth is 1 before the condition is checked. In
    // "((aligned(4)))" it climbs to 3 and reaches 0 at the last ')'.
    do {
      if (atEnd()) return fail("__attribute__ never closes");
      if (peek() == '(') ++depth;
      if (peek() == ')') --depth;
      advance();
    } while (depth > 0);
    return true;
  }

  // A hexadecimal or decimal item of at most `maxValue`.
  bool number(uint64_t maxValue, uint64_t& value) {
    value = 0;
    const size_t start = pos_;
    bool any = false;
    if (text_.substr(pos_, 2) == "0x" || text_.substr(pos_, 2) == "0X") {
      advance();
      advance();
      while (!atEnd() && hexValue(peek()) >= 0) {
        value = value * 16 + static_cast<uint64_t>(hexValue(peek()));
        any = true;
        // Stopping at the first value above 32 bits keeps it below 2^36, so the 64-bit sum cannot
        // wrap however long the item is.
        if (value > 0xFFFFFFFFu) break;
        advance();
      }
    } else {
      while (!atEnd() && isDigit(peek())) {
        value = value * 10 + static_cast<uint64_t>(peek() - '0');
        any = true;
        if (value > 0xFFFFFFFFu) break;
        advance();
      }
    }
    if (!any) {
      // After "0x" without digits this goes back to the '0', so the message shows the item's
      // start. No newline was passed, so the line is still right.
      pos_ = start;
      return fail("expected an item" + found());
    }
    // Refuses suffixes: 12u ends in 'u'. Skipped for an oversized value, where the cursor may
    // still stand on one of its digits.
    if (value <= 0xFFFFFFFFu && !atEnd() && isIdentifierChar(peek())) {
      return fail("item ends in '" + std::string(1, peek()) + "'");
    }
    // Moves past the rest of the item so the message quotes it whole: 256 with a limit of 0xFF
    // gives "item 256 does not fit u8".
    if (value > maxValue) {
      while (!atEnd() && isIdentifierChar(peek())) advance();
      return fail("item " + std::string(text_.substr(start, pos_ - start)) + " does not fit " +
                  (maxValue == 0xFF     ? "u8"
                   : maxValue == 0xFFFF ? "u16"
                                        : "u32"));
    }
    return true;
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
  unsigned line_ = 1;
  std::string error_;
};

// Element types by name: their width in bytes.
unsigned elementBytesOf(std::string_view type) {
  struct Type {
    std::string_view name;
    unsigned bytes;
  };
  static constexpr std::array<Type, 6> kTypes = {{
      {"u8", 1},
      {"u16", 2},
      {"u32", 4},
      {"uint8_t", 1},
      {"uint16_t", 2},
      {"uint32_t", 4},
  }};
  for (const Type& t : kTypes) {
    if (t.name == type) return t.bytes;
  }
  // 0 means an unknown type, which readDeclaration turns into an error.
  return 0;
}

bool isQualifier(std::string_view word) {
  return word == "const" || word == "static" || word == "volatile";
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

// Qualifiers and attributes, until the next word is none of them.
bool skipQualifiers(Reader& in, std::string_view& word) {
  // On success `word` is the first word that is neither, already consumed, or empty if the next
  // character starts no word. False means the Reader has recorded an error.
  for (;;) {
    if (!in.skipSpace()) return false;
    word = in.identifier();
    if (word == "__attribute__") {
      if (!in.skipParentheses()) return false;
    } else if (!isQualifier(word)) {
      return true;
    }
  }
}

bool readItems(Reader& in, CArray& array) {
  const uint64_t maxValue = array.elementBytes == 1   ? 0xFF
                            : array.elementBytes == 2 ? 0xFFFF
                                                      : 0xFFFFFFFF;
  for (;;) {
    if (!in.skipSpace()) return false;
    // Tested before each item, so an empty list and a trailing comma are both accepted: {1, 2,}
    // holds two items.
    if (in.peek() == '}') break;
    uint64_t value = 0;
    if (!in.number(maxValue, value)) return false;
    // Low byte first: the u16 item 0x1234 is stored as 0x34, 0x12. The limit on the item ensures
    // no bits are lost.
    for (unsigned k = 0; k < array.elementBytes; ++k) {
      array.bytes.push_back(static_cast<uint8_t>(value >> (8 * k)));
    }
    if (!in.skipSpace()) return false;
    if (in.peek() == ',') {
      in.advance();
    } else if (in.peek() != '}') {
      return in.fail("expected ',' or '}' after an item" + in.found());
    }
  }
  in.advance();
  return in.expect(';', "';' after '}'");
}

bool readDeclaration(Reader& in, CArray& array) {
  array.line = in.line();
  std::string_view word;
  if (!skipQualifiers(in, word)) return false;
  if (word.empty()) return in.fail("expected an array declaration" + in.found());
  array.elementBytes = elementBytesOf(word);
  if (array.elementBytes == 0) {
    return in.fail("expected an array of u8, u16 or u32, but found '" + std::string(word) + "'");
  }
  if (!skipQualifiers(in, word)) return false;
  // skipQualifiers has consumed the first identifier characters, so they must be joined to the
  // rest: for a-b, `word` is "a" and name() gives "-b".
  if (!word.empty()) {
    // The name began like an identifier; read the rest of it as written.
    array.name = std::string(word) + std::string(in.name());
  } else {
    array.name = in.name();
  }
  // The name may be empty: a path whose only '.' lies in a directory
  // (./map) leaves the tools no symbol.
  if (!in.expect('[', "'[' after the array's name")) return false;
  std::string_view dimension;
  if (!in.until(']', dimension)) return in.fail("'[' never closes");
  // Kept as text, neither evaluated nor compared with the number of items here.
  array.dimension = trim(dimension);
  in.advance();
  // Allows an __attribute__ between ']' and '='; any other word is an error.
  if (!skipQualifiers(in, word)) return false;
  if (!word.empty()) return in.fail("expected '=' but found '" + std::string(word) + "'");
  if (!in.expect('=', "'='")) return false;
  if (!in.expect('{', "'{' after '='")) return false;
  return readItems(in, array);
}

// Tokens of a dimension: numbers and the operators * / +.
struct DimensionTokens {
  std::vector<uint64_t> numbers;
  std::string operators;
  bool ok = true;
};

DimensionTokens tokenize(std::string_view text) {
  DimensionTokens tokens;
  size_t i = 0;
  bool wantNumber = true;
  while (i < text.size()) {
    const char c = text[i];
    if (isSpace(c)) {
      ++i;
    } else if (wantNumber && isDigit(c)) {
      uint64_t value = 0;
      if (text.substr(i, 2) == "0x" || text.substr(i, 2) == "0X") {
        i += 2;
        const size_t start = i;
        // The bound on `value` ends the loop before 64 bits can overflow; the check below then
        // refuses the number.
        while (i < text.size() && hexValue(text[i]) >= 0 && value <= 0xFFFFFFFFu) {
          value = value * 16 + static_cast<uint64_t>(hexValue(text[i++]));
        }
        if (i == start) tokens.ok = false;
      } else {
        while (i < text.size() && isDigit(text[i]) && value <= 0xFFFFFFFFu) {
          value = value * 10 + static_cast<uint64_t>(text[i++] - '0');
        }
      }
      if (value > 0xFFFFFFFFu || (i < text.size() && isIdentifierChar(text[i]))) tokens.ok = false;
      tokens.numbers.push_back(value);
      wantNumber = false;
    } else if (!wantNumber && (c == '*' || c == '/' || c == '+')) {
      tokens.operators += c;
      wantNumber = true;
      ++i;
    } else {
      tokens.ok = false;
      return tokens;
    }
    if (!tokens.ok) return tokens;
  }
  // Still wanting a number here means empty text or an operator at the end.
  if (wantNumber) tokens.ok = false;
  return tokens;
}

}  // namespace

// Looks only at the first bytes, after an optional UTF-8 byte order mark; a leading comment or
// blank line gives false.
bool looksLikeCSource(std::span<const uint8_t> file) {
  std::string_view text(reinterpret_cast<const char*>(file.data()), file.size());
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  return text.starts_with("#include") || text.starts_with("const");
}

CArraysResult parseCArrays(std::string_view text) {
  CArraysResult result;
  Reader in(text);
  if (text.starts_with("\xEF\xBB\xBF")) {
    for (int i = 0; i < 3; ++i) in.advance();
  }
  for (;;) {
    if (!in.skipSpace()) break;
    if (in.atEnd()) {
      // The one place that sets `ok`, so leaving the loop any other way counts as failure. Text
      // without arrays succeeds with an empty list.
      result.ok = true;
      break;
    }
    if (in.peek() == '#') {
      in.skipDirective();
      continue;
    }
    // A fresh array for each declaration, added only once read completely.
    CArray array;
    if (!readDeclaration(in, array)) break;
    result.arrays.push_back(std::move(array));
  }
  if (!result.ok) {
    result.error = in.error();
    result.arrays.clear();
  }
  return result;
}

// Returns a value-initialised Dimension for text that does not parse or matches none of the forms.
Dimension readDimension(std::string_view text) {
  const DimensionTokens tokens = tokenize(text);
  if (!tokens.ok) return {};
  const auto& n = tokens.numbers;
  const std::string& ops = tokens.operators;
  // The values as C computes them: left to right, integer division.
  if (ops.empty()) return {Dimension::Form::kCount, n[0], 0, 0, 0, n[0]};
  // "256/2" gives 256 with a value of 128; another divisor is not this form.
  if (ops == "/" && n[1] == 2) return {Dimension::Form::kHalf, n[0], 0, 0, 0, n[0] / 2};
  // Numbers are below 2^32, so no product of two of them overflows.
  if (ops == "*/*/+" && n[2] == 8 && n[4] == 8) {
    uint64_t value = n[0] * n[1] / 8;
    // Keeps the first quotient within 32 bits, so the next product fits 64 bits too.
    if (value > 0xFFFFFFFFu) return {};
    value = value * n[3] / 8 + n[5];
    return {Dimension::Form::kCharacters, n[0], n[1], n[3], n[5], value};
  }
  // "240*160+2" gives 38402. Even with all three numbers at 2^32 - 1 the sum stays below 2^64.
  if (ops == "*+") return {Dimension::Form::kBitmap, n[0], n[1], 0, n[2], n[0] * n[1] + n[2]};
  return {};
}

}  // namespace tarn
