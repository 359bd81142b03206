/*
 * Cuts the options text into entries, one line at a time, and turns a flag's word into a bool. The
 * parser consumes its view from the front and stops at the first malformed line; values stay text
 * until parseFlagValue is asked to read one.
 */
#include "output/config_file.h"

#include <array>
#include <utility>

namespace tarn {
namespace {

std::string_view trim(std::string_view text) {
  // '\r' counts as blank, so lines ended by CR LF parse like those ended by LF.
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

ConfigResult parseConfig(std::string_view text) {
  ConfigResult result;
  // A byte order mark, which some editors put in front of UTF-8 text,
  // would otherwise become part of the first option's name, unseen.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  int lineNumber = 0;
  while (!text.empty()) {
    // Counted before any skip, so blank and '#' lines keep the numbers true.
    ++lineNumber;
    const size_t end = text.find('\n');
    const std::string_view line = trim(text.substr(0, end));
    // A last line without '\n' takes all that is left; npos + 1 would wrap to 0 and loop forever.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty() || line.front() == '#') continue;
    const size_t equals = line.find('=');
    const std::string_view name = trim(line.substr(0, equals));
    // Without '=', name is the whole line: "blank-tile" passes, "blank tile" falls through to the
    // error.
    if (equals == std::string_view::npos && name.find_first_of(" \t") == std::string_view::npos) {
      result.entries.push_back({std::string(name), {}, lineNumber, true});
      continue;
    }
    if (equals == std::string_view::npos || name.empty()) {
      result.errorLine = lineNumber;
      result.reason = "expected 'option = value'";
      return result;
    }
    // Only the first '=' splits: "a = b=c" gives "b=c", and "a =" an empty value with bare false.
    result.entries.push_back(
        {std::string(name), std::string(trim(line.substr(equals + 1))), lineNumber});
  }
  result.ok = true;
  return result;
}

bool parseFlagValue(std::string_view value, bool& flag) {
  static constexpr std::array<std::pair<std::string_view, bool>, 8> kWords{{{"true", true},
                                                                            {"false", false},
                                                                            {"yes", true},
                                                                            {"no", false},
                                                                            {"on", true},
                                                                            {"off", false},
                                                                            {"1", true},
                                                                            {"0", false}}};
  // Matching is exact, so "True" is refused; flag then keeps its old value.
  for (const auto& [word, meaning] : kWords) {
    if (value == word) {
      flag = meaning;
      return true;
    }
  }
  return false;
}

}  // namespace tarn
