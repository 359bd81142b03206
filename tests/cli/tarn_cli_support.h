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
#include "graphics/read_picture.h"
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

/// The pixels of `picture` and of a `preview` rendered from its conversion
/// agree: transparent where the picture is (an indexed picture's index 0
/// too, as on the console), else the same 15-bit colour.
inline void expectSamePixels(const Bytes& picture, const Bytes& preview) {
  const PictureResult source = readPicture(picture);
  const PictureResult shown = readPicture(preview);
  ASSERT_TRUE(source.ok && shown.ok) << source.reason << shown.reason;
  ASSERT_EQ(shown.picture.width, source.picture.width);
  ASSERT_EQ(shown.picture.height, source.picture.height);
  const auto pixelOf = [](const Picture& p, size_t i) {
    return p.kind == PictureKind::indexed ? p.palette[p.indices[i]] : p.pixels[i];
  };
  const auto fifteen = [](const Rgba& c) {
    return (c.red >> 3) | (c.green >> 3) << 5 | (c.blue >> 3) << 10;
  };
  for (size_t i = 0; i < size_t{source.picture.width} * source.picture.height; ++i) {
    const Rgba want = pixelOf(source.picture, i), got = pixelOf(shown.picture, i);
    const bool clear = want.alpha == 0 || (source.picture.kind == PictureKind::indexed &&
                                           source.picture.indices[i] == 0);
    ASSERT_EQ(got.alpha == 0, clear) << "pixel " << i;
    if (!clear) {
      ASSERT_EQ(fifteen(got), fifteen(want)) << "pixel " << i;
    }
  }
}

}  // namespace tarn::test
