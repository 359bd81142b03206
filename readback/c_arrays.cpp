#include "readback/c_arrays.h"

#include <array>
#include <optional>

#include "readback/c_constants.h"

namespace tarn {
namespace {

// Line splicing, C's second phase of translation: a backslash at the end of a
// line joins it with the next one, everywhere (in comments, in directives,
// even inside a number). Blanks between the backslash and the line end are
// taken as compilers take them, as part of the splice. The positions where
// line ends were taken out are kept, so that messages give the lines of the
// file.
struct Spliced {
  std::string text;
  std::vector<size_t> joins;  ///< positions in `text` where a line end was taken out
};

// The length of a splice starting with the backslash at `at`, or 0.
size_t spliceLength(std::string_view text, size_t at) {
  size_t i = at + 1;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i < text.size() && text[i] == '\r') ++i;
  return i < text.size() && text[i] == '\n' ? i + 1 - at : 0;
}

bool hasSplice(std::string_view text) {
  for (size_t at = text.find('\\'); at != std::string_view::npos; at = text.find('\\', at + 1)) {
    if (spliceLength(text, at) != 0) return true;
  }
  return false;
}

Spliced splice(std::string_view text) {
  Spliced out;
  out.text.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const size_t length = text[i] == '\\' ? spliceLength(text, i) : 0;
    if (length != 0) {
      out.joins.push_back(out.text.size());
      i += length;
    } else {
      out.text += text[i++];
    }
  }
  return out;
}

// A position in the text that knows its line and whether only white space
// and comments stand before it on its line (where a '#' opens a directive).
// Every error is reported at the line where the cursor stands. The reader
// skips directives itself: #include, #pragma, #define and #undef lines are
// passed over (macros are not expanded), and #if, #elif, #else and #endif
// select groups when their conditions are integer expressions; any other
// directive, or a condition that names a macro, is refused. The loose
// reading passes over every directive line and takes a '#' elsewhere as a
// token.
class Reader {
 public:
  Reader(std::string_view text, std::span<const size_t> joins, const CArraySyntax& syntax)
      : text_(text), joins_(joins), passOver_(syntax.loose), maxGroups_(syntax.maxGroups) {}

  bool atEnd() const { return pos_ >= text_.size(); }
  char peek() const { return atEnd() ? '\0' : text_[pos_]; }
  unsigned line() const { return line_; }
  void advance() {
    const char c = text_[pos_];
    step();
    if (c == '\n') {
      lineStart_ = true;
    } else if (!isSpace(c)) {
      lineStart_ = false;
    }
  }
  bool fail(const std::string& message) {
    if (error_.empty()) error_ = "line " + std::to_string(line_) + ": " + message;
    return false;
  }
  const std::string& error() const { return error_; }

  // Skips white space, comments, directives and the groups that conditions
  // leave out; fails on a comment that never ends, a directive the reader
  // does not take, and a '#' that does not start its line.
  bool skipSpace() {
    for (;;) {
      if (atEnd()) return true;
      const char c = peek();
      if (isSpace(c)) {
        advance();
      } else if (startsWith("//")) {
        skipLineComment();
      } else if (startsWith("/*")) {
        if (!skipBlockComment()) return false;
      } else if (c == '#' && lineStart_) {
        if (!directive()) return false;
      } else if (!active()) {
        advance();
      } else if (c == '#' && !passOver_) {
        return fail("a '#' in mid-line starts no directive");
      } else {
        return true;
      }
    }
  }

  // At the end of the text: every #if must have met its #endif.
  bool closeGroups() {
    if (groups_.empty()) return true;
    line_ = groups_.back().line;
    return fail("#" + groups_.back().keyword + " never meets its #endif");
  }

  // One token of the loose reading, after skipSpace: a run of letters,
  // digits, '_', '.' and '$', a quoted text kept whole, or one other
  // character. Empty at the end of the text.
  std::string_view looseToken() {
    const size_t start = pos_;
    if (atEnd()) return {};
    const char c = peek();
    const auto isWordChar = [](char k) { return isIdentifierChar(k) || k == '.' || k == '$'; };
    if (isWordChar(c)) {
      while (!atEnd() && isWordChar(peek())) advance();
    } else if (c == '"' || c == '\'') {
      advance();
      while (!atEnd() && peek() != c && peek() != '\n') {
        if (peek() == '\\') advance();
        if (!atEnd()) advance();
      }
      if (!atEnd()) advance();
    } else {
      advance();
    }
    return text_.substr(start, pos_ - start);
  }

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
    if (atEnd()) return false;
    out = text_.substr(start, pos_ - start);
    return true;
  }

  bool expect(char c, const char* what) {
    if (!skipSpace()) return false;
    if (peek() != c) return fail(std::string("expected ") + what + found());
    advance();
    return true;
  }

  // " but found 'x'" or " but the text ends", for messages.
  std::string found() const {
    if (atEnd()) return " but the text ends";
    const char c = peek();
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
    do {
      if (atEnd()) return fail("__attribute__ never closes");
      if (peek() == '(') ++depth;
      if (peek() == ')') --depth;
      advance();
    } while (depth > 0);
    return true;
  }

  // A hexadecimal, octal or decimal item of at most `maxValue`.
  bool number(uint64_t maxValue, uint64_t& value) {
    const Literal literal = readLiteral(text_, pos_);
    if (literal.length == 0) return fail("expected an item" + found());
    const std::string_view digits = text_.substr(pos_, literal.length);
    for (size_t i = 0; i < literal.length; ++i) advance();
    if (!atEnd() && isIdentifierChar(peek())) {
      return fail("item ends in '" + std::string(1, peek()) + "'");
    }
    if (literal.badOctal) return fail("item " + displayName(digits) + " is no octal number");
    value = literal.value;
    if (literal.overflow || value > maxValue) {
      return fail("item " + displayName(digits) + " does not fit " +
                  (maxValue == 0xFF     ? "u8"
                   : maxValue == 0xFFFF ? "u16"
                                        : "u32"));
    }
    return true;
  }

 private:
  // One #if, #ifdef or #ifndef and the groups it selects.
  struct Group {
    bool active = false;        // the current group is read
    bool taken = false;         // a group of this conditional has been read
    bool parentActive = false;  // the conditional itself stands in a group that is read
    unsigned line = 0;
    std::string keyword;
  };

  bool active() const { return groups_.empty() || groups_.back().active; }
  bool startsWith(std::string_view prefix) const {
    return text_.substr(pos_, prefix.size()) == prefix;
  }

  // Moves one character on, counting lines and the line ends splicing took out.
  void step() {
    if (text_[pos_] == '\n') ++line_;
    ++pos_;
    while (nextJoin_ < joins_.size() && joins_[nextJoin_] <= pos_) {
      ++line_;
      ++nextJoin_;
    }
  }

  void skipLineComment() {
    while (!atEnd() && peek() != '\n') step();
  }

  // A comment counts as one blank: it keeps a line's start a line's start,
  // but the line ends inside it do not make one.
  bool skipBlockComment() {
    const unsigned start = line_;
    step();
    step();
    while (!atEnd() && !startsWith("*/")) step();
    if (atEnd()) {
      line_ = start;
      return fail("comment never ends");
    }
    step();
    step();
    return true;
  }

  // The rest of a directive's line, comments as blanks, quoted text kept whole.
  bool directiveText(std::string& out) {
    while (!atEnd() && peek() != '\n') {
      if (startsWith("//")) {
        skipLineComment();
      } else if (startsWith("/*")) {
        if (!skipBlockComment()) return false;
        out += ' ';
      } else if (peek() == '"' || peek() == '\'' ||
                 (peek() == '<' && trimBlanks(out) == "include")) {
        // Quoted text, and the <name> of an #include, hold no comment.
        const char quote = peek() == '<' ? '>' : peek();
        out += peek();
        step();
        while (!atEnd() && peek() != quote && peek() != '\n') {
          if (peek() == '\\') {
            out += peek();
            step();
            if (atEnd() || peek() == '\n') break;
          }
          out += peek();
          step();
        }
        if (!atEnd() && peek() == quote) {
          out += quote;
          step();
        }
      } else {
        out += peek();
        step();
      }
    }
    return true;
  }

  // The value of an #if or #elif condition, which must be an integer
  // expression without macros.
  bool condition(const std::string& keyword, const std::string& text, bool& value) {
    const Evaluated evaluated = evaluateIntegerExpression(text);
    if (!evaluated.ok) {
      return fail("#" + keyword + " " + displayName(trimBlanks(text)) +
                  ": the reader evaluates no macros; take the condition out");
    }
    value = evaluated.value != 0;
    return true;
  }

  static std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
  }

  // A directive, from its '#' to the end of its line.
  bool directive() {
    const unsigned line = line_;
    step();  // '#'
    std::string text;
    if (!directiveText(text)) return false;
    std::string_view rest = trimBlanks(text);
    size_t nameEnd = 0;
    while (nameEnd < rest.size() && isIdentifierChar(rest[nameEnd])) ++nameEnd;
    const std::string keyword(rest.substr(0, nameEnd));
    const std::string argument(trimBlanks(rest.substr(nameEnd)));
    if (passOver_) return true;
    const unsigned end = line_;
    line_ = line;  // messages name the directive's first line
    const bool ok = applyDirective(keyword, argument, line);
    if (ok) line_ = end;
    return ok;
  }

  bool applyDirective(const std::string& keyword, const std::string& argument, unsigned line) {
    if (keyword == "if" || keyword == "ifdef" || keyword == "ifndef") {
      // The caller's limit, far deeper than any header nests, bounds what the
      // groups hold.
      if (groups_.size() >= maxGroups_) {
        return fail("conditionals nest deeper than " + std::to_string(maxGroups_));
      }
      Group group;
      group.parentActive = active();
      group.line = line;
      group.keyword = keyword;
      if (group.parentActive) {
        if (keyword != "if") {
          return fail("#" + keyword + " " + displayName(argument) +
                      ": the reader knows no macros; take the condition out");
        }
        if (!condition(keyword, argument, group.active)) return false;
        group.taken = group.active;
      }
      groups_.push_back(group);
      return true;
    }
    if (keyword == "elif" || keyword == "else" || keyword == "endif") {
      if (groups_.empty()) return fail("#" + keyword + " without #if");
      Group& group = groups_.back();
      if (keyword == "endif") {
        groups_.pop_back();
        return true;
      }
      group.active = false;
      if (!group.parentActive || group.taken) return true;
      if (keyword == "else") {
        group.active = true;
      } else if (!condition(keyword, argument, group.active)) {
        return false;
      }
      group.taken = group.active;
      return true;
    }
    // Other directives in a group left out are not read, as in C.
    if (!active()) return true;
    static constexpr std::array<std::string_view, 5> kPassedOver = {"", "include", "pragma",
                                                                    "define", "undef"};
    for (const std::string_view passed : kPassedOver) {
      if (keyword == passed) return true;
    }
    return fail("directive #" + displayName(keyword) + " is not read");
  }

  std::string_view text_;
  std::span<const size_t> joins_;
  bool passOver_ = false;
  size_t maxGroups_ = 0;
  size_t nextJoin_ = 0;
  size_t pos_ = 0;
  unsigned line_ = 1;
  bool lineStart_ = true;
  std::vector<Group> groups_;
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
    if (in.peek() == '}') break;
    uint64_t value = 0;
    if (!in.number(maxValue, value)) return false;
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
    return in.fail("expected an array of u8, u16 or u32, but found '" + displayName(word) + "'");
  }
  if (!skipQualifiers(in, word)) return false;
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
  array.dimension = trim(dimension);
  in.advance();
  if (!skipQualifiers(in, word)) return false;
  if (!word.empty()) return in.fail("expected '=' but found '" + displayName(word) + "'");
  if (!in.expect('=', "'='")) return false;
  if (!in.expect('{', "'{' after '='")) return false;
  return readItems(in, array);
}

// The loose reading. The whole text is cut into tokens first, so that a
// comment that never ends is reported before anything a grammar finds.
struct LooseToken {
  std::string_view text;
  unsigned line = 0;
};

bool looseTokens(Reader& in, std::vector<LooseToken>& tokens) {
  for (;;) {
    if (!in.skipSpace()) return false;
    if (in.atEnd()) return true;
    const unsigned line = in.line();
    tokens.push_back({in.looseToken(), line});
  }
}

// Bytes per item of a loose declaration from its type words.
unsigned looseElementBytes(std::span<const LooseToken> words) {
  struct Width {
    std::string_view name;
    unsigned bytes;
  };
  // Narrower names first: "short int" is 16 bits.
  static constexpr std::array<Width, 11> kWidths = {{
      {"uint16_t", 2},
      {"int16_t", 2},
      {"u16", 2},
      {"s16", 2},
      {"short", 2},
      {"uint32_t", 4},
      {"int32_t", 4},
      {"u32", 4},
      {"s32", 4},
      {"int", 4},
      {"long", 4},
  }};
  for (const Width& width : kWidths) {
    for (const LooseToken& word : words) {
      if (word.text == width.name) return width.bytes;
    }
  }
  return 1;
}

std::string at(unsigned line, const std::string& message) {
  return "line " + std::to_string(line) + ": " + message;
}

// The items of a loose array from the token after its '{'; `k` ends on its '}'.
bool readLooseItems(std::span<const LooseToken> tokens, size_t& k, CArray& array,
                    std::string& reason) {
  const std::string& name = array.name;
  bool wantItem = true;
  for (; k < tokens.size() && tokens[k].text != "}"; ++k) {
    const LooseToken& item = tokens[k];
    if (item.text == ",") {
      if (wantItem) {
        reason = at(item.line, "an empty item in " + name);
        return false;
      }
      wantItem = true;
      continue;
    }
    std::string number(item.text);
    if (number == "-" && k + 1 < tokens.size()) number += tokens[++k].text;
    const std::optional<int64_t> value = readSignedItem(number);
    if (!wantItem || !value) {
      reason = at(item.line, "expected a number in " + name + " but found '" + number + "'");
      return false;
    }
    if (!appendSignedItem(array.bytes, *value, array.elementBytes)) {
      reason = at(item.line, number + " does not fit an item of " + name);
      return false;
    }
    wantItem = false;
  }
  return true;
}

// Every "NAME[...] = {" of the tokens: the name is the token before the
// declaration's first '[', the type words all before it. Declarations
// without one are passed over.
bool readLoose(std::span<const LooseToken> tokens, CArraysResult& result) {
  size_t declStart = 0;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const std::string_view t = tokens[i].text;
    if (t == ";" || t == "}") {
      declStart = i + 1;
      continue;
    }
    if (t != "=" || i + 1 >= tokens.size() || tokens[i + 1].text != "{") continue;
    size_t bracket = declStart + 1;
    while (bracket < i && tokens[bracket].text != "[") ++bracket;
    if (bracket >= i) continue;  // an initialised struct or scalar: no array
    CArray array;
    array.name = tokens[bracket - 1].text;
    array.line = tokens[declStart].line;
    array.elementBytes = looseElementBytes(tokens.subspan(declStart, bracket - declStart));
    size_t k = i + 2;
    if (!readLooseItems(tokens, k, array, result.reason)) return false;
    if (k >= tokens.size()) {
      result.reason = at(tokens[i].line, "the array " + array.name + " never ends");
      return false;
    }
    result.arrays.push_back(std::move(array));
    i = k;
    declStart = k + 1;
  }
  return true;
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
      const Literal literal = readLiteral(text, i);
      i += literal.length;
      if (literal.length == 0 || literal.overflow || literal.badOctal ||
          literal.value > 0xFFFFFFFFu || (i < text.size() && isIdentifierChar(text[i]))) {
        tokens.ok = false;
        return tokens;
      }
      tokens.numbers.push_back(literal.value);
      wantNumber = false;
    } else if (!wantNumber && (c == '*' || c == '/' || c == '+')) {
      tokens.operators += c;
      wantNumber = true;
      ++i;
    } else {
      tokens.ok = false;
      return tokens;
    }
  }
  if (wantNumber) tokens.ok = false;
  return tokens;
}

// Which of the tools' forms a dimension has, and its numbers.
Dimension formOf(std::string_view text) {
  const DimensionTokens tokens = tokenize(text);
  if (!tokens.ok) return {};
  const auto& n = tokens.numbers;
  const std::string& ops = tokens.operators;
  Dimension d;
  if (ops.empty()) {
    d.form = Dimension::Form::count;
    d.a = n[0];
  } else if (ops == "/" && n[1] == 2) {
    d.form = Dimension::Form::half;
    d.a = n[0];
  } else if (ops == "*/*/+" && n[2] == 8 && n[4] == 8) {
    d.form = Dimension::Form::characters;
    d.a = n[0];
    d.b = n[1];
    d.c = n[3];
    d.d = n[5];
  } else if (ops == "*+") {
    d.form = Dimension::Form::bitmap;
    d.a = n[0];
    d.b = n[1];
    d.d = n[2];
  }
  return d;
}

}  // namespace

bool looksLikeCSource(std::span<const uint8_t> file) {
  std::string_view text(reinterpret_cast<const char*>(file.data()), file.size());
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  return text.starts_with("#include") || text.starts_with("const");
}

CArraysResult parseCArrays(std::string_view text, const CArraySyntax& syntax) {
  CArraysResult result;
  if (text.size() > syntax.maxTextBytes) {
    result.reason = "the text passes " + std::to_string(syntax.maxTextBytes) + " bytes";
    return result;
  }
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  // Most files hold no splice: they are read in place, without a copy.
  Spliced spliced;
  if (hasSplice(text)) {
    spliced = splice(text);
    text = spliced.text;
  }
  Reader in(text, spliced.joins, syntax);
  if (syntax.loose) {
    std::vector<LooseToken> tokens;
    result.ok = looseTokens(in, tokens) && readLoose(tokens, result);
    if (!result.ok && result.reason.empty()) result.reason = in.error();
    if (!result.ok) result.arrays.clear();
    return result;
  }
  for (;;) {
    if (!in.skipSpace()) break;
    if (in.atEnd()) {
      result.ok = in.closeGroups();
      break;
    }
    CArray array;
    if (!readDeclaration(in, array)) break;
    result.arrays.push_back(std::move(array));
  }
  if (!result.ok) {
    result.reason = in.error();
    result.arrays.clear();
  }
  return result;
}

std::string displayName(std::string_view name) {
  static constexpr size_t kShown = 64;
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string shown;
  for (const char c : name.substr(0, kShown)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F || c == '\\') {
      shown += "\\x";
      shown += kDigits[byte >> 4];
      shown += kDigits[byte & 15];
    } else {
      shown += c;
    }
  }
  if (name.size() > kShown) shown += "...";
  return shown;
}

Dimension readDimension(std::string_view text) {
  Dimension dimension = formOf(text);
  const Evaluated evaluated = evaluateIntegerExpression(text);
  // C takes no array of a negative size, nor one larger than memory can address.
  dimension.evaluated = evaluated.ok && !evaluated.negative && evaluated.value <= INT64_MAX / 4;
  dimension.value = dimension.evaluated ? evaluated.value : 0;
  return dimension;
}

}  // namespace tarn
