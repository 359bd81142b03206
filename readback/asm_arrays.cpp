/*
 * Walks assembly text line by line and gathers the numbers of its data lines as bytes under the
 * label before them. Each line loses its comments, then its leading labels, and what remains is
 * matched against the data directives. The current label, the line number and the block comment
 * state carry over from line to line. The first bad item ends the read with its line number.
 */
#include "readback/asm_arrays.h"

#include "readback/c_constants.h"

namespace tarn {
namespace {

// Labels take '.' and '$' besides C's identifier characters.
bool isLabelChar(char c) {
  return isIdentifierChar(c) || c == '.' || c == '$';
}

std::string at(unsigned line, const std::string& message) {
  return "line " + std::to_string(line) + ": " + message;
}

}  // namespace

AsmArraysResult readAsmArrays(std::string_view text) {
  AsmArraysResult result;
  struct Directive {
    std::string_view name;
    unsigned width;
  };
  static constexpr Directive kData[] = {
      {".byte", 1}, {".hword", 2}, {".short", 2}, {".2byte", 2}, {".half", 2},
      {".word", 4}, {".long", 4},  {".4byte", 4}, {".int", 4},
  };
  // Points into result.labels. A std::map leaves its elements in place when others are added, so
  // the pointer stays valid until the next label replaces it.
  std::vector<uint8_t>* current = nullptr;
  unsigned number = 0;
  bool inComment = false;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string line(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++number;
    // Block comments may span lines; line comments end the line.
    std::string clean;
    for (size_t i = 0; i < line.size(); ++i) {
      if (inComment) {
        if (line.compare(i, 2, "*/") == 0) {
          inComment = false;
          ++i;
        }
      } else if (line.compare(i, 2, "/*") == 0) {
        inComment = true;
        ++i;
      } else if (line.compare(i, 2, "//") == 0 || line[i] == '@') {
        break;
      } else {
        clean += line[i];
      }
    }
    std::string_view rest = clean;
    while (!rest.empty() && isSpace(rest.front())) rest.remove_prefix(1);
    if (rest.starts_with("#")) continue;
    // Labels, perhaps several, perhaps followed by a directive.
    for (;;) {
      size_t n = 0;
      while (n < rest.size() && isLabelChar(rest[n])) ++n;
      // For "a: b: .byte 1" the byte goes to b, and a stays in the map without bytes. A name
      // without a colon is tried as a directive below.
      if (n == 0 || n >= rest.size() || rest[n] != ':') break;
      current = &result.labels[std::string(rest.substr(0, n))];
      rest.remove_prefix(n + 1);
      while (!rest.empty() && isSpace(rest.front())) rest.remove_prefix(1);
    }
    size_t n = 0;
    while (n < rest.size() && isLabelChar(rest[n])) ++n;
    const std::string_view directive = rest.substr(0, n);
    unsigned width = 0;
    for (const Directive& d : kData) {
      if (d.name == directive) width = d.width;
    }
    if (width == 0) continue;
    if (current == nullptr) {
      result.reason = at(number, std::string(directive) + " before any label");
      return result;
    }
    std::string_view items = rest.substr(n);
    while (!items.empty()) {
      const size_t comma = items.find(',');
      std::string item(items.substr(0, comma));
      items.remove_prefix(comma == std::string_view::npos ? items.size() : comma + 1);
      std::string trimmed;
      for (const char c : item) {
        if (!isSpace(c)) trimmed += c;
      }
      const std::optional<int64_t> value = readSignedItem(trimmed);
      if (!value) {
        result.reason = at(number, "expected a number but found '" + trimmed + "'");
        return result;
      }
      // Bytes go straight into the label, so after a refusal labels still holds what came before;
      // callers must look at ok.
      if (!appendSignedItem(*current, *value, width)) {
        result.reason = at(number, trimmed + " does not fit a " + std::string(directive) + " item");
        return result;
      }
    }
  }
  result.ok = true;
  return result;
}

}  // namespace tarn
