#include "readback/asset_header.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace tarn {
namespace {

// The largest magnitude a header number may have: every size and count of
// the asset fits 32 bits.
constexpr uint64_t kMaxHeaderNumber = uint64_t{1} << 32;

struct Macro {
  std::string value;  ///< the replacement text, blanks trimmed
  unsigned line = 0;
};

std::string_view trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

bool isIdentifierChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool endsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Every object-like #define of the text. Function-like macros and other
// directives are no part of the asset's description and are skipped.
std::map<std::string, Macro> readMacros(std::string_view text, bool& declaresSymbols) {
  std::map<std::string, Macro> macros;
  unsigned number = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = trim(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++number;
    if (line.starts_with("extern") && line.find('[') != std::string_view::npos) {
      declaresSymbols = true;
    }
    if (!line.starts_with("#")) continue;
    line = trim(line.substr(1));
    if (!line.starts_with("define") || line.size() < 7 || isIdentifierChar(line[6])) continue;
    line = trim(line.substr(6));
    size_t nameEnd = 0;
    while (nameEnd < line.size() && isIdentifierChar(line[nameEnd])) ++nameEnd;
    if (nameEnd == 0 || (nameEnd < line.size() && line[nameEnd] == '(')) continue;
    macros[std::string(line.substr(0, nameEnd))] = {std::string(trim(line.substr(nameEnd))),
                                                    number};
  }
  return macros;
}

// A number as the header writes it: decimal or 0x hex, perhaps in
// parentheses, with an optional u/U/l/L suffix and one leading '-'. The
// magnitude is read unsigned and refused past 2^32, so that no size, count
// or negation of one can overflow whatever the header says.
std::optional<int64_t> readNumber(std::string_view text) {
  text = trim(text);
  while (text.size() >= 2 && text.front() == '(' && text.back() == ')') {
    text = trim(text.substr(1, text.size() - 2));
  }
  bool negative = false;
  if (text.starts_with("-")) {
    negative = true;
    text = trim(text.substr(1));
  }
  while (!text.empty() &&
         (text.back() == 'u' || text.back() == 'U' || text.back() == 'l' || text.back() == 'L')) {
    text.remove_suffix(1);
  }
  int base = 10;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    base = 16;
    text.remove_prefix(2);
  }
  // from_chars of an unsigned type takes no sign: "--1" is refused here.
  uint64_t magnitude = 0;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return {};
  if (magnitude > kMaxHeaderNumber) return {};
  const auto value = static_cast<int64_t>(magnitude);
  return negative ? -value : value;
}

// A string literal without escapes (chains are stage names and commas).
std::optional<std::string> readString(std::string_view text) {
  text = trim(text);
  if (text.size() < 2 || text.front() != '"' || text.back() != '"') return {};
  text = text.substr(1, text.size() - 2);
  if (text.find_first_of("\"\\") != std::string_view::npos) return {};
  return std::string(text);
}

std::vector<std::string> splitChain(std::string_view chain) {
  std::vector<std::string> stages;
  while (!chain.empty()) {
    const size_t comma = chain.find(',');
    stages.emplace_back(trim(chain.substr(0, comma)));
    chain.remove_prefix(comma == std::string_view::npos ? chain.size() : comma + 1);
  }
  return stages;
}

// The sections whose name tells the asset's prefix: what stands before them
// in their macros is NAME. Maps may carry an image's stem in front of MAP.
constexpr std::array<std::string_view, 5> kPrefixSections = {"_TILES", "_PALETTE", "_BITMAP",
                                                             "_DATA", "_MAP"};

std::string fail(AssetHeaderResult& result, const std::string& message) {
  result.ok = false;
  result.reason = message;
  return {};
}

}  // namespace

const HeaderSection* AssetHeader::section(std::string_view key) const {
  for (const HeaderSection& s : sections) {
    if (s.key == key) return &s;
  }
  return nullptr;
}

std::optional<int64_t> AssetHeader::count(std::string_view suffix) const {
  const auto found = counts.find(std::string(suffix));
  if (found == counts.end()) return {};
  return found->second;
}

std::optional<std::string> AssetHeader::text(std::string_view suffix) const {
  const auto found = texts.find(std::string(suffix));
  if (found == texts.end()) return {};
  return found->second;
}

AssetHeaderResult parseAssetHeader(std::string_view text) {
  AssetHeaderResult result;
  AssetHeader& header = result.header;
  const std::map<std::string, Macro> macros = readMacros(text, header.declaresSymbols);

  // Every NAME_..._CHAIN names a section; its other three macros must exist.
  // In the order the header lists them, which is the order of the arrays.
  std::vector<std::pair<unsigned, std::string>> chains;
  for (const auto& [name, macro] : macros) {
    if (endsWith(name, "_CHAIN")) chains.emplace_back(macro.line, name.substr(0, name.size() - 6));
  }
  std::sort(chains.begin(), chains.end());
  std::vector<std::string> prefixes;
  for (auto& [line, prefix] : chains) prefixes.push_back(std::move(prefix));
  if (prefixes.empty()) {
    fail(result, "no section macros (NAME_S_SIZE, ..._CHAIN): not a header of tarn gfx or pack");
    return result;
  }
  // The asset's prefix: from the shortest prefix that ends in a section
  // name, since NAME_MAP is shorter than NAME_STEM_MAP.
  for (const std::string_view section : kPrefixSections) {
    for (const std::string& p : prefixes) {
      if (endsWith(p, section) && p.size() > section.size() &&
          (header.prefix.empty() || p.size() - section.size() < header.prefix.size())) {
        header.prefix = p.substr(0, p.size() - section.size());
      }
    }
    if (!header.prefix.empty() && section != "_MAP") break;
  }
  // Several pictures to one palette: NAME_PICTURES marks the prefix, which
  // its NAME_PALETTE ends in, though each picture's NAME_<STEM>_TILES is
  // found first.
  for (const std::string& p : prefixes) {
    constexpr std::string_view kPalette = "_PALETTE";
    if (!endsWith(p, kPalette) || p.size() <= kPalette.size()) continue;
    const std::string named = p.substr(0, p.size() - kPalette.size());
    if (macros.contains(named + "_PICTURES")) header.prefix = named;
  }
  if (header.prefix.empty()) {
    fail(result, "no section named TILES, PALETTE, BITMAP, MAP or DATA");
    return result;
  }

  for (const std::string& p : prefixes) {
    if (!p.starts_with(header.prefix + "_")) continue;
    HeaderSection section;
    section.macroPrefix = p;
    section.key = p.substr(header.prefix.size() + 1);
    const auto number = [&](const char* suffix, uint64_t& out) {
      const auto found = macros.find(p + suffix);
      if (found == macros.end()) return "no " + p + suffix;
      const std::optional<int64_t> value = readNumber(found->second.value);
      if (!value || *value < 0) {
        return "line " + std::to_string(found->second.line) + ": " + p + suffix +
               " is no size: " + found->second.value;
      }
      out = static_cast<uint64_t>(*value);
      return std::string();
    };
    uint64_t format = 0;
    for (const auto& [suffix, out] : {std::pair<const char*, uint64_t*>{"_SIZE", &section.size},
                                      {"_DECODED_SIZE", &section.decodedSize},
                                      {"_FORMAT", &format}}) {
      if (const std::string error = number(suffix, *out); !error.empty()) {
        fail(result, error);
        return result;
      }
    }
    if (format > 0xFF) {
      fail(result, p + "_FORMAT is no type byte");
      return result;
    }
    section.format = static_cast<uint8_t>(format);
    const Macro& chain = macros.at(p + "_CHAIN");
    const std::optional<std::string> stages = readString(chain.value);
    if (!stages) {
      fail(result, "line " + std::to_string(chain.line) + ": " + p +
                       "_CHAIN is no string of stage names: " + chain.value);
      return result;
    }
    section.chain = splitChain(*stages);
    // The loader's macros, each optional.
    for (const auto& [suffix, out] :
         {std::pair<const char*, std::optional<uint64_t>*>{"_BUFFER_SIZE", &section.bufferSize},
          {"_STAGES", &section.stageCount},
          {"_SCRATCH_SIZE", &section.scratchSize}}) {
      if (!macros.contains(p + suffix)) continue;
      uint64_t value = 0;
      if (const std::string error = number(suffix, value); !error.empty()) {
        fail(result, error);
        return result;
      }
      *out = value;
    }
    if (const auto memory = macros.find(p + "_MEMORY"); memory != macros.end()) {
      section.memory = readString(memory->second.value);
      if (!section.memory || (*section.memory != "vram" && *section.memory != "wram")) {
        fail(result, "line " + std::to_string(memory->second.line) + ": " + p +
                         "_MEMORY is neither \"vram\" nor \"wram\": " + memory->second.value);
        return result;
      }
    }
    header.sections.push_back(std::move(section));
  }

  // The counts: every other number macro of the prefix; and its strings.
  for (const auto& [name, macro] : macros) {
    if (!name.starts_with(header.prefix + "_")) continue;
    const std::string suffix = name.substr(header.prefix.size() + 1);
    if (const std::optional<int64_t> value = readNumber(macro.value)) {
      header.counts[suffix] = *value;
    } else if (std::optional<std::string> text = readString(macro.value);
               text && !endsWith(suffix, "_CHAIN")) {
      header.texts[suffix] = std::move(*text);
    }
  }
  result.ok = true;
  return result;
}

}  // namespace tarn
