#pragma once
// What the command-line tests of the modern tool share: running it, reading
// the macros of a header it wrote, and undoing a section's chain with the
// project's decoders.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "decode/block.h"
#include "support/test_support.h"

namespace tarn::test {

#ifdef TARN_PATH
inline RunResult runTarn(const std::vector<std::string>& args, const std::filesystem::path& dir) {
  return runTool(TARN_PATH, args, dir);
}
#endif

/// The #define lines of a header: name -> value text.
inline std::map<std::string, std::string> headerMacros(const std::string& text) {
  std::map<std::string, std::string> macros;
  static const std::regex define("#define ([A-Za-z0-9_]+) (.*)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), define);
       it != std::sregex_iterator(); ++it) {
    macros[(*it)[1]] = (*it)[2];
  }
  return macros;
}

/// Stages in a chain macro's value: "\"\"" has none, "\"diff8,lz77\"" two.
inline size_t chainStages(const std::string& chainMacro) {
  if (chainMacro == "\"\"") return 0;
  return static_cast<size_t>(std::count(chainMacro.begin(), chainMacro.end(), ',')) + 1;
}

/// Undoes `stages` nested blocks with the project's decoders.
inline Bytes decodeStages(Bytes stored, size_t stages) {
  for (size_t i = 0; i < stages; ++i) {
    DecodeResult decoded = decodeBlock(stored);
    EXPECT_TRUE(decoded.ok) << "stage " << i << ": " << decoded.error;
    if (!decoded.ok) return {};
    stored = std::move(decoded.data);
  }
  return stored;
}

}  // namespace tarn::test
