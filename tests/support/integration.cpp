/*
 * Locates the build tree from the compiled-in tool path, installs from it by running cmake as a
 * process, and makes a small PNG as input.
 */
#include "support/integration.h"

#include "support/png_writer.h"

namespace tarn::test {

namespace fs = std::filesystem;

fs::path buildTree() {
  // Climbs folder by folder; the root ends the search without being tested.
  for (fs::path dir = fs::path(TARNCOMP_PATH).parent_path(); !dir.empty() && dir != dir.root_path();
       dir = dir.parent_path()) {
    if (fs::exists(dir / "CMakeCache.txt")) return dir;
  }
  return {};
}

RunResult cmake(const std::vector<std::string>& args, const fs::path& workDir) {
  return runTool(findProgram("cmake").string(), args, workDir);
}

RunResult installInto(const fs::path& prefix, const fs::path& workDir) {
  return cmake({"--install", buildTree().string(), "--prefix", prefix.string()}, workDir);
}

Bytes tinyPicture(uint32_t colour) {
  std::vector<uint32_t> rgba;
  // Every third pixel is opaque black, 22 of the 64.
  for (int i = 0; i < 64; ++i) rgba.push_back(i % 3 == 0 ? 0x000000FFu : colour);
  return makeRgbaPng(8, 8, rgba);
}

}  // namespace tarn::test
