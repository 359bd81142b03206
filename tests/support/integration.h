#pragma once
// What the tests of the build integrations share: the current build installed
// into a prefix, as a game's build finds it, and a small picture to convert.

#include <filesystem>

#include "support/test_support.h"

namespace tarn::test {

/// The build tree the tools were built in: the nearest folder above TarnComp
/// that holds a CMakeCache.txt, or an empty path.
std::filesystem::path buildTree();

/// Runs cmake with `args` in `workDir`.
RunResult cmake(const std::vector<std::string>& args, const std::filesystem::path& workDir);

/// Installs the build tree into `prefix` with cmake --install.
RunResult installInto(const std::filesystem::path& prefix, const std::filesystem::path& workDir);

/// An 8x8 PNG of black and `colour` (RGBA): one tile of two colours.
Bytes tinyPicture(uint32_t colour);

}  // namespace tarn::test
