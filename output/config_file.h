#pragma once
// The options file of the modern tool: one `option = value` a line, where the
// option is a long option's name without its dashes. Blank lines and lines
// whose first non-blank character is '#' are skipped; blanks around the name
// and the value are dropped; so is a UTF-8 byte order mark at the start. A
// flag's value is true/false, yes/no, on/off or 1/0; a flag may also stand
// alone on its line (`blank-tile`), which means true.

#include <string>
#include <string_view>
#include <vector>

namespace tarn {

struct ConfigEntry {
  std::string option;
  std::string value;
  int line = 0;       ///< 1-based line number, for messages
  bool bare = false;  ///< a name alone on its line, without '=' (value empty)
};

struct ConfigResult {
  bool ok = false;
  std::vector<ConfigEntry> entries;  ///< in file order
  int errorLine = 0;                 ///< when !ok
  std::string reason;                ///< when !ok: what is wrong with that line
};

/// Splits `text` into entries. A line without '=' is a bare entry when it is
/// one word (a flag written alone), otherwise an error, as is an empty name;
/// which names and values are valid, and which may be bare, is the caller's
/// business.
ConfigResult parseConfig(std::string_view text);

/// Reads a flag's value; false when it is none of the words above.
bool parseFlagValue(std::string_view value, bool& flag);

}  // namespace tarn
