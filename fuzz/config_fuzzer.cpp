// Options files: any bytes split into lines never crash the reader, every
// entry keeps a name without '=' or line ends, line numbers rise within the
// text, and writing the entries back as "option = value" lines (behind a
// comment line) reads back to the same entries.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "output/config_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using tarn::fuzz::check;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const tarn::ConfigResult result = tarn::parseConfig(text);
  int lines = 1;
  for (const char c : text) lines += c == '\n';
  if (!result.ok) {
    check(result.errorLine >= 1 && result.errorLine <= lines, "error line within the text");
    check(!result.reason.empty(), "a failure says why");
    return 0;
  }
  int previous = 0;
  // Written back behind a comment line: a byte order mark is dropped only at
  // the very start of a file, so an entry whose name begins with one (from a
  // later line) must not come first.
  std::string written = "# read back\n";
  for (const tarn::ConfigEntry& entry : result.entries) {
    check(entry.line > previous && entry.line <= lines, "line numbers rise within the text");
    previous = entry.line;
    check(!entry.option.empty(), "an option has a name");
    check(entry.option.find_first_of("=\n") == std::string::npos,
          "a name holds no '=' or line end");
    check(entry.value.find('\n') == std::string::npos, "a value holds no line end");
    check(entry.option.front() != '#', "a comment is no option");
    bool flag = false;
    tarn::parseFlagValue(entry.value, flag);
    written += entry.option + " = " + entry.value + "\n";
  }
  const tarn::ConfigResult again = tarn::parseConfig(written);
  check(again.ok, "written entries read back");
  check(again.entries.size() == result.entries.size(), "as many entries read back");
  for (size_t i = 0; i < again.entries.size(); ++i) {
    check(again.entries[i].option == result.entries[i].option, "the same option reads back");
    check(again.entries[i].value == result.entries[i].value, "the same value reads back");
    check(again.entries[i].line == static_cast<int>(i) + 2, "one entry a line");
  }
  return 0;
}
