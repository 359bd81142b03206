#include "readback/section_sources.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <system_error>

namespace tarn {
namespace {

namespace fs = std::filesystem;

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
bool isIdentifierStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '.' || c == '$';
}
bool isIdentifierChar(char c) {
  return isIdentifierStart(c) || isDigit(c);
}

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// An integer literal of C or the assembler: 0x hex, 0b binary, leading-zero
// octal or decimal, an optional minus sign, u/U/l/L suffixes.
std::optional<int64_t> parseInteger(std::string_view text) {
  bool negative = false;
  if (text.starts_with("-")) {
    negative = true;
    text.remove_prefix(1);
  }
  while (!text.empty() &&
         (text.back() == 'u' || text.back() == 'U' || text.back() == 'l' || text.back() == 'L')) {
    text.remove_suffix(1);
  }
  if (text.empty()) return {};
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'b' || text[1] == 'B')) {
    base = 2;
    text.remove_prefix(2);
  } else if (text.size() > 1 && text[0] == '0') {
    base = 8;
    text.remove_prefix(1);
  }
  uint64_t value = 0;
  for (const char c : text) {
    int digit = -1;
    if (isDigit(c)) digit = c - '0';
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0 || digit >= base) return {};
    value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    if (value > 0xFFFFFFFFu) return {};
  }
  return negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
}

// Appends `value` as `width` little-endian bytes; fails when it does not fit
// (negative items fit when they do as two's complement).
bool appendItem(std::vector<uint8_t>& out, int64_t value, unsigned width) {
  const int64_t limit = int64_t{1} << (8 * width);
  if (value >= limit || value < -(limit / 2)) return false;
  const uint64_t bits = static_cast<uint64_t>(value);
  for (unsigned i = 0; i < width; ++i) out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
  return true;
}

// C text as tokens: identifiers, numbers, single punctuation characters.
// Comments, white space and preprocessor lines are dropped.
struct Token {
  std::string text;
  unsigned line = 0;
};

bool tokenizeC(std::string_view text, std::vector<Token>& tokens, std::string& error) {
  unsigned line = 1;
  bool lineStart = true;
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '\n') {
      ++line;
      lineStart = true;
      ++i;
    } else if (isSpace(c)) {
      ++i;
    } else if (text.substr(i, 2) == "//") {
      while (i < text.size() && text[i] != '\n') ++i;
    } else if (text.substr(i, 2) == "/*") {
      const size_t end = text.find("*/", i + 2);
      if (end == std::string_view::npos) {
        error = "line " + std::to_string(line) + ": comment never ends";
        return false;
      }
      for (size_t k = i; k < end; ++k) line += text[k] == '\n';
      i = end + 2;
    } else if (c == '#' && lineStart) {
      // A directive runs to the end of the line, continuation lines included.
      while (i < text.size() && text[i] != '\n') {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\n') {
          ++line;
          ++i;
        }
        ++i;
      }
    } else if (isIdentifierChar(c)) {
      const size_t start = i;
      while (i < text.size() && isIdentifierChar(text[i])) ++i;
      tokens.push_back({std::string(text.substr(start, i - start)), line});
      lineStart = false;
    } else if (c == '"' || c == '\'') {
      // Strings appear only inside attributes here; keep them whole.
      const size_t start = i++;
      while (i < text.size() && text[i] != c && text[i] != '\n') i += text[i] == '\\' ? 2 : 1;
      ++i;
      tokens.push_back({std::string(text.substr(start, i - start)), line});
      lineStart = false;
    } else {
      tokens.push_back({std::string(1, c), line});
      lineStart = false;
      ++i;
    }
  }
  return true;
}

// Bytes per item of a declaration from its type words.
unsigned elementWidth(const std::vector<std::string>& words) {
  for (const std::string& w : words) {
    if (w == "uint16_t" || w == "int16_t" || w == "u16" || w == "s16" || w == "short") return 2;
  }
  for (const std::string& w : words) {
    if (w == "uint32_t" || w == "int32_t" || w == "u32" || w == "s32" || w == "int" || w == "long")
      return 4;
  }
  return 1;
}

std::string at(unsigned line, const std::string& message) {
  return "line " + std::to_string(line) + ": " + message;
}

}  // namespace

std::optional<std::vector<uint8_t>> readFile(const fs::path& path, std::string& error) {
  // C stdio rather than streams: a stream reading a directory throws.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  std::vector<uint8_t> bytes;
  if (file) {
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
      bytes.insert(bytes.end(), chunk, chunk + n);
    }
    if (!std::ferror(file.get())) return bytes;
  }
  error = "cannot read " + path.string() + ": " + std::strerror(errno);
  return {};
}

SymbolBytesResult readCArrays(std::string_view text) {
  SymbolBytesResult result;
  std::vector<Token> tokens;
  if (!tokenizeC(text, tokens, result.error)) return result;
  size_t declStart = 0;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const std::string& t = tokens[i].text;
    if (t == ";" || t == "}") {
      declStart = i + 1;
      continue;
    }
    if (t != "=" || i + 1 >= tokens.size() || tokens[i + 1].text != "{") continue;
    // The name is the identifier right before the declaration's first '['.
    std::string name;
    std::vector<std::string> words;
    for (size_t k = declStart; k < i; ++k) {
      if (tokens[k].text == "[" && name.empty() && k > declStart) name = tokens[k - 1].text;
      if (name.empty()) words.push_back(tokens[k].text);
    }
    if (name.empty()) continue;  // an initialised struct or scalar: no array
    const unsigned width = elementWidth(words);
    std::vector<uint8_t> bytes;
    size_t k = i + 2;
    bool wantItem = true;
    for (; k < tokens.size() && tokens[k].text != "}"; ++k) {
      const Token& item = tokens[k];
      if (item.text == ",") {
        if (wantItem) {
          result.error = at(item.line, "an empty item in " + name);
          return result;
        }
        wantItem = true;
        continue;
      }
      std::string number = item.text;
      if (number == "-" && k + 1 < tokens.size()) number += tokens[++k].text;
      const std::optional<int64_t> value = parseInteger(number);
      if (!wantItem || !value) {
        result.error =
            at(item.line, "expected a number in " + name + " but found '" + number + "'");
        return result;
      }
      if (!appendItem(bytes, *value, width)) {
        result.error = at(item.line, number + " does not fit an item of " + name);
        return result;
      }
      wantItem = false;
    }
    if (k >= tokens.size()) {
      result.error = at(tokens[i].line, "the array " + name + " never ends");
      return result;
    }
    result.symbols[name] = std::move(bytes);
    i = k;
    declStart = k + 1;
  }
  result.ok = true;
  return result;
}

SymbolBytesResult readAsmData(std::string_view text) {
  SymbolBytesResult result;
  struct Directive {
    std::string_view name;
    unsigned width;
  };
  static constexpr Directive kData[] = {
      {".byte", 1}, {".hword", 2}, {".short", 2}, {".2byte", 2}, {".half", 2},
      {".word", 4}, {".long", 4},  {".4byte", 4}, {".int", 4},
  };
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
      while (n < rest.size() && isIdentifierChar(rest[n])) ++n;
      if (n == 0 || n >= rest.size() || rest[n] != ':') break;
      current = &result.symbols[std::string(rest.substr(0, n))];
      rest.remove_prefix(n + 1);
      while (!rest.empty() && isSpace(rest.front())) rest.remove_prefix(1);
    }
    size_t n = 0;
    while (n < rest.size() && isIdentifierChar(rest[n])) ++n;
    const std::string_view directive = rest.substr(0, n);
    unsigned width = 0;
    for (const Directive& d : kData) {
      if (d.name == directive) width = d.width;
    }
    if (width == 0) continue;
    if (current == nullptr) {
      result.error = at(number, std::string(directive) + " before any label");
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
      const std::optional<int64_t> value = parseInteger(trimmed);
      if (!value) {
        result.error = at(number, "expected a number but found '" + trimmed + "'");
        return result;
      }
      if (!appendItem(*current, *value, width)) {
        result.error = at(number, trimmed + " does not fit a " + std::string(directive) + " item");
        return result;
      }
    }
  }
  result.ok = true;
  return result;
}

SectionBytesResult readSectionBytes(const AssetHeader& header, const fs::path& headerPath) {
  SectionBytesResult result;
  fs::path base = headerPath;
  base.replace_extension();
  std::error_code ignored;

  const auto fromText = [&](SourceForm form, const fs::path& path) {
    std::string error;
    const std::optional<std::vector<uint8_t>> file = readFile(path, error);
    if (!file) {
      result.error = error;
      return false;
    }
    const std::string_view text(reinterpret_cast<const char*>(file->data()), file->size());
    SymbolBytesResult symbols = form == SourceForm::c ? readCArrays(text) : readAsmData(text);
    if (!symbols.ok) {
      result.error = path.string() + ": " + symbols.error;
      return false;
    }
    std::map<std::string, std::vector<uint8_t>*> byUpper;
    for (auto& [name, bytes] : symbols.symbols) byUpper[upper(name)] = &bytes;
    for (const HeaderSection& section : header.sections) {
      // A pack's one array is named NAME itself, without _data (NAME_ when
      // NAME is a keyword).
      auto found = byUpper.find(section.macroPrefix);
      if (found == byUpper.end() && section.key == "DATA") found = byUpper.find(header.prefix);
      if (found == byUpper.end() && section.key == "DATA") {
        found = byUpper.find(header.prefix + "_");
      }
      if (found == byUpper.end()) {
        result.error = path.string() + ": no array for " + section.macroPrefix;
        return false;
      }
      result.bytes[section.key] = std::move(*found->second);
    }
    for (const auto& [name, bytes] : symbols.symbols) {
      for (const HeaderSection& section : header.sections) {
        if (upper(name) == section.macroPrefix && name.size() > section.key.size()) {
          result.spelling[section.key] = name.substr(name.size() - section.key.size());
        }
      }
    }
    result.form = form;
    result.source = path;
    return true;
  };

  // BASE.<part>.bin where <part> in upper case, dots as '_', is the key;
  // the pack's one DATA section is BASE.bin.
  const auto fromBinary = [&]() {
    const std::string stem = base.filename().string();
    const fs::path dir = base.has_parent_path() ? base.parent_path() : fs::path(".");
    std::map<std::string, fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir, ignored)) {
      const std::string name = entry.path().filename().string();
      if (name == stem + ".bin") {
        files["DATA"] = entry.path();
        continue;
      }
      if (!name.starts_with(stem + ".") || !name.ends_with(".bin")) continue;
      std::string part = name.substr(stem.size() + 1, name.size() - stem.size() - 1 - 4);
      for (char& c : part) c = c == '.' ? '_' : c;
      files[upper(part)] = entry.path();
      result.spelling[upper(part)] = part;
    }
    for (const HeaderSection& section : header.sections) {
      const auto found = files.find(section.key);
      if (found == files.end()) {
        std::string part = section.key == "DATA" ? "" : "." + section.key;
        for (char& c : part) c = c == '_' ? '.' : static_cast<char>(std::tolower(c));
        result.error = "no " + base.string() + part + ".bin (nor " + base.string() + ".c or .s)";
        return false;
      }
      std::string error;
      std::optional<std::vector<uint8_t>> bytes = readFile(found->second, error);
      if (!bytes) {
        result.error = error;
        return false;
      }
      if (result.source.empty()) result.source = found->second;
      result.bytes[section.key] = std::move(*bytes);
    }
    result.form = SourceForm::binary;
    return true;
  };

  const fs::path cPath = fs::path(base.string() + ".c");
  const fs::path asmPath = fs::path(base.string() + ".s");
  const bool haveC = fs::exists(cPath, ignored);
  const bool haveAsm = fs::exists(asmPath, ignored);
  if (!header.declaresSymbols || (!haveC && !haveAsm)) {
    if (fromBinary()) {
      result.ok = true;
      return result;
    }
    if (!haveC && !haveAsm) return result;
    result.error.clear();
  }
  // Both forms beside one header: the one written last goes with it.
  bool useC = haveC;
  if (haveC && haveAsm)
    useC = fs::last_write_time(cPath, ignored) >= fs::last_write_time(asmPath, ignored);
  result.ok = useC ? fromText(SourceForm::c, cPath) : fromText(SourceForm::assembly, asmPath);
  return result;
}

}  // namespace tarn
