// Installs the current build into a temporary prefix with cmake --install and
// uses it as a game's build would: the files in place, the man pages, the
// CMake package from a cross build's point of view (a toolchain file that
// confines packages to its target's root included), tarn_add_assets' option
// handling, the example game under examples/game built for size, run, and
// rebuilt after one asset changes, tarn's GRAPHICS and PACK with one header
// for the target, and the Makefile fragment for builds without CMake.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/png_writer.h"
#include "support/test_support.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::RunResult;
using test::TempDir;

// The build tree the tools were built in: the nearest folder above TarnComp
// that holds a CMakeCache.txt.
fs::path buildTree() {
  for (fs::path dir = fs::path(TARNCOMP_PATH).parent_path(); !dir.empty() && dir != dir.root_path();
       dir = dir.parent_path()) {
    if (fs::exists(dir / "CMakeCache.txt")) return dir;
  }
  return {};
}

RunResult cmake(const std::vector<std::string>& args, const fs::path& workDir) {
  return test::runTool(test::findProgram("cmake").string(), args, workDir);
}

std::string tools() {
  std::string list = "TarnComp TarnUnpack";
#ifdef BMP2TARN_PATH
  list += " Bmp2Tarn";
#endif
#ifdef TARN_PATH
  list += " tarn";
#endif
  return list;
}

// A prefix with the current build installed, made afresh for each test.
class installPrefix : public testing::Test {
 protected:
  void SetUp() override {
    if (test::findProgram("cmake").empty()) GTEST_SKIP() << "no cmake on PATH";
    const fs::path tree = buildTree();
    ASSERT_FALSE(tree.empty()) << "no build tree above " << TARNCOMP_PATH;
    prefix_ = dir_ / "prefix";
    const RunResult installed =
        cmake({"--install", tree.string(), "--prefix", prefix_.string()}, dir_.path());
    ASSERT_EQ(installed.status, 0) << installed.out << installed.err;
  }

  TempDir dir_;
  fs::path prefix_;
};

TEST_F(installPrefix, PutsToolsHeadersManPagesAndPackage) {
  std::vector<std::string> expected = {
      "include/TarnTypes.h", "include/LumoTypes.h", "share/cmake/Tarn/TarnConfig.cmake",
      "share/cmake/Tarn/TarnConfigVersion.cmake", "share/cmake/Tarn/TarnAssets.cmake"};
  std::vector<std::string> names = {"TarnComp", "TarnUnpack"};
#ifdef BMP2TARN_PATH
  names.push_back("Bmp2Tarn");
#endif
  for (const std::string& tool : names) {
    expected.push_back("bin/" + tool);
    expected.push_back("share/man/man1/" + tool + ".1");
  }
  for (const std::string& file : expected) EXPECT_TRUE(fs::exists(prefix_ / file)) << file;
  for (const std::string& tool : names) {
    // The installed program runs: without arguments it gives its usage text.
    const RunResult usage = test::runTool((prefix_ / "bin" / tool).string(), {}, dir_.path());
    EXPECT_EQ(usage.status, 1);
    EXPECT_TRUE(usage.err.starts_with("Usage:\t")) << tool << ": " << usage.err;
  }
}

// The man pages are roff that formats without a single warning.
TEST_F(installPrefix, ManPagesFormatCleanly) {
  const fs::path groff = test::findProgram("groff");
  if (groff.empty()) GTEST_SKIP() << "no groff on PATH";
  for (const auto& entry : fs::directory_iterator(prefix_ / "share/man/man1")) {
    SCOPED_TRACE(entry.path().filename().string());
    const RunResult formatted = test::runTool(
        groff.string(), {"-man", "-Tutf8", "-ww", "-P-cbou", entry.path().string()}, dir_.path());
    EXPECT_EQ(formatted.status, 0);
    EXPECT_EQ(formatted.err, "");
    EXPECT_NE(formatted.out.find("LOADING ON THE HANDHELD"), std::string::npos);
    EXPECT_NE(formatted.out.find("EXIT STATUS"), std::string::npos);
  }
}

// A game cross-compiling for the handheld has 4-byte pointers and its own
// executable suffix; the package must still be found and name the host tools.
TEST_F(installPrefix, PackageServesCrossBuilds) {
  const fs::path source = dir_ / "cross";
  fs::create_directories(source);
  test::writeText(source / "CMakeLists.txt",
                  "cmake_minimum_required(VERSION 3.20)\n"
                  "project(cross LANGUAGES NONE)\n"
                  "set(CMAKE_SIZEOF_VOID_P 4)\n"
                  "set(CMAKE_EXECUTABLE_SUFFIX .elf)\n"
                  "find_package(Tarn 0.1 REQUIRED COMPONENTS " +
                      tools() +
                      ")\n"
                      "foreach(tool " +
                      tools() +
                      ")\n"
                      "  get_target_property(location Tarn::${tool} IMPORTED_LOCATION)\n"
                      "  message(STATUS \"tool: ${location}\")\n"
                      "endforeach()\n"
                      "message(STATUS \"include: ${TARN_INCLUDE_DIR}\")\n");
  const RunResult configured = cmake({"-S", source.string(), "-B", (dir_ / "cross-build").string(),
                                      "-DCMAKE_PREFIX_PATH=" + prefix_.string()},
                                     dir_.path());
  ASSERT_EQ(configured.status, 0) << configured.out << configured.err;
  std::string names = tools() + " ";
  for (size_t at = 0; (at = names.find(' ')) != std::string::npos; names.erase(0, at + 1)) {
    const std::string line = "-- tool: " + (prefix_ / "bin" / names.substr(0, at)).string() + "\n";
    EXPECT_NE(configured.out.find(line), std::string::npos) << line << configured.out;
  }
  EXPECT_NE(configured.out.find("-- include: " + (prefix_ / "include").string() + "\n"),
            std::string::npos)
      << configured.out;

  // A component that this Tarn does not have is refused.
  test::writeText(source / "CMakeLists.txt",
                  "cmake_minimum_required(VERSION 3.20)\nproject(cross LANGUAGES NONE)\n"
                  "find_package(Tarn REQUIRED COMPONENTS Tarn3D)\n");
  const RunResult refused = cmake({"-S", source.string(), "-B", (dir_ / "cross-build").string(),
                                   "-DCMAKE_PREFIX_PATH=" + prefix_.string()},
                                  dir_.path());
  EXPECT_NE(refused.status, 0);
}

// tarn_add_assets reads the options as the tools do. All cases share one build
// folder, so that the C compiler is looked for only once.
TEST_F(installPrefix, AddAssetsChecksAndAdjustsOptions) {
  const fs::path source = dir_ / "opts";
  fs::create_directories(source);
  test::writeFile(source / "map.bin", test::randomBytes(16, 1));
  test::writeFile(source / "my-map.bin", test::randomBytes(16, 1));
  fs::create_directories(source / "other");
  test::writeFile(source / "other" / "map.bin", test::randomBytes(16, 1));
  const bool images =
#ifdef BMP2TARN_PATH
      true;
#else
      false;
#endif
  if (images) test::writeFile(source / "pic.bmp", test::randomBytes(16, 1));

  struct Case {
    const char* call;     // arguments of tarn_add_assets after TARGET game
    const char* outcome;  // the recorded command line of an asset, or an error's start
    const char* asset;    // whose command line, or nullptr for an error
  };
  const std::vector<Case> cases = {
      {"DATA map.bin OPTIONS -l 1 -h 8", "TarnComp -s -l 1 -h 8", "map"},
      {"DATA map.bin OPTIONS -rl", "TarnComp -s -rl", "map"},
      {"DATA map.bin OPTIONS -l DATA_LZ_SEARCH 2", "TarnComp -s -l 2", "map"},
      {"DATA map.bin OPTIONS -x", "TarnComp -s -x", "map"},
      {"DATA map.bin OPTIONS -O x.c", "tarn_add_assets: -O is not allowed", nullptr},
      {"DATA map.bin OPTIONS -rb", "tarn_add_assets: binary output", nullptr},
      {"DATA map.bin OPTIONS l 1", "tarn_add_assets: \"l\" is no option for TarnComp", nullptr},
      {"DATA my-map.bin", "tarn_add_assets: my-map.bin: \"my-map\" cannot name a C array", nullptr},
      {"DATA map.bin other/map.bin", "tarn_add_assets: two assets of game are named map", nullptr},
      {"DATA nothere.bin", "tarn_add_assets: nothere.bin: no such file", nullptr},
      {"DATA map.bin IMAGE_LZ_SEARCH 0", "tarn_add_assets: an LZ77 search is a number", nullptr},
  };
  std::vector<Case> all = cases;
  if (images) {
    const std::vector<Case> imageCases = {
        // Images get the video-memory-safe search unless asked otherwise.
        {"IMAGES pic.bmp OPTIONS -l 1 -h 8", "Bmp2Tarn -s -l 2 -h 8", "pic"},
        {"IMAGES pic.bmp OPTIONS -rl", "Bmp2Tarn -s -rl 2", "pic"},
        {"IMAGES pic.bmp OPTIONS -ld 1 16 -l", "Bmp2Tarn -s -ld 2 16 -l 2", "pic"},
        {"IMAGES pic.bmp OPTIONS -l 3", "Bmp2Tarn -s -l 3", "pic"},
        {"IMAGES pic.bmp OPTIONS -l -1", "Bmp2Tarn -s -l -1", "pic"},
        {"IMAGES pic.bmp OPTIONS -l 1 IMAGE_LZ_SEARCH 1", "Bmp2Tarn -s -l 1", "pic"},
        {"IMAGES pic.bmp IMAGE_OPTIONS -o 1 -l", "Bmp2Tarn -s -o 1 -l 2", "pic"},
        {"IMAGES pic.bmp OPTIONS -bm -r", "Bmp2Tarn -s -bm -r", "pic"},
        {"IMAGES pic.bmp OPTIONS -bi", "tarn_add_assets: binary output", nullptr},
    };
    all.insert(all.end(), imageCases.begin(), imageCases.end());
  }
#ifdef TARN_PATH
  test::writeFile(source / "pic.png", test::randomBytes(16, 1));
  test::writeFile(source / "my-pic.png", test::randomBytes(16, 1));
  test::writeFile(source / "my_pic.png", test::randomBytes(16, 1));
  const std::vector<Case> modernCases = {
      // Compatible stage letters become one chain; graphics get lz77-vram.
      {"GRAPHICS pic.png OPTIONS -l 1", "tarn gfx -z lz77-vram", "pic"},
      {"GRAPHICS pic.png OPTIONS -rl 1 GRAPHICS_OPTIONS --mode sprite",
       "tarn gfx -z rle,lz77-vram --mode sprite", "pic"},
      {"GRAPHICS pic.png GRAPHICS_OPTIONS -z diff16,lz77 --map-compress=lz77",
       "tarn gfx -z diff16,lz77-vram --map-compress=lz77-vram", "pic"},
      {"GRAPHICS pic.png GRAPHICS_OPTIONS -z lz77 GRAPHICS_VRAM OFF", "tarn gfx -z lz77", "pic"},
      {"PACK map.bin OPTIONS -l 1 -h 8", "tarn pack -z lz77,huff8", "map"},
      {"PACK map.bin OPTIONS -l 2 -d 16", "tarn pack -z lz77-vram,diff16", "map"},
      {"PACK map.bin PACK_OPTIONS -z auto --vram", "tarn pack -z auto --vram", "map"},
      {"GRAPHICS my-pic.png", "tarn gfx", "my_pic"},
      {"PACK map.bin OPTIONS -h", "tarn_add_assets: -h without 4 or 8", nullptr},
      {"GRAPHICS pic.png GRAPHICS_OPTIONS -o x", "tarn_add_assets: -o is not allowed", nullptr},
      {"GRAPHICS pic.png GRAPHICS_OPTIONS -ofoo", "tarn_add_assets: -ofoo is not allowed", nullptr},
      {"PACK map.bin PACK_OPTIONS --format=bin", "tarn_add_assets: --format=bin is not allowed",
       nullptr},
      {"GRAPHICS my-pic.png PACK my_pic.png",
       "tarn_add_assets: two assets of game are named my_pic", nullptr},
      {"GRAPHICS pic.png DATA map.bin PACK map.bin",
       "tarn_add_assets: two assets of game are named map", nullptr},
      {"GRAPHICS pic.png HEADER assets.txt", "tarn_add_assets: HEADER is a file name ending in .h",
       nullptr},
  };
  all.insert(all.end(), modernCases.begin(), modernCases.end());
#endif
  const fs::path build = dir_ / "opts-build";
  for (const Case& c : all) {
    SCOPED_TRACE(c.call);
    test::writeText(source / "CMakeLists.txt",
                    std::string("cmake_minimum_required(VERSION 3.20)\nproject(opts LANGUAGES C)\n"
                                "find_package(Tarn REQUIRED)\nadd_executable(game main.c)\n"
                                "tarn_add_assets(TARGET game ") +
                        c.call + ")\n");
    test::writeText(source / "main.c", "int main(void) { return 0; }\n");
    fs::remove_all(build / "tarn_assets");
    const RunResult configured = cmake(
        {"-S", source.string(), "-B", build.string(), "-DCMAKE_PREFIX_PATH=" + prefix_.string()},
        dir_.path());
    if (c.asset == nullptr) {
      EXPECT_NE(configured.status, 0);
      std::string message = configured.err;
      // CMake wraps messages on its own; compare without the line breaks.
      std::string flat;
      for (size_t i = 0; i < message.size(); ++i) {
        if (message[i] == '\n') {
          while (i + 1 < message.size() && message[i + 1] == ' ') ++i;
          if (!flat.empty() && flat.back() != ' ') flat += ' ';
        } else {
          flat += message[i];
        }
      }
      EXPECT_NE(flat.find(c.outcome), std::string::npos) << configured.err;
    } else {
      ASSERT_EQ(configured.status, 0) << configured.err;
      EXPECT_EQ(
          test::readText(build / "tarn_assets/game/options" / (std::string(c.asset) + ".txt")),
          std::string(c.outcome) + "\n");
    }
  }
}

// FNV-1a, as the example game prints it.
std::string checksum(const Bytes& bytes) {
  uint32_t hash = 2166136261u;
  for (uint8_t b : bytes) hash = (hash ^ b) * 16777619u;
  char text[16];
  std::snprintf(text, sizeof text, "%08x", hash);
  return text;
}

std::map<std::string, fs::file_time_type> generatedTimes(const fs::path& dir) {
  std::map<std::string, fs::file_time_type> times;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() == ".c") times[entry.path().filename()] = entry.last_write_time();
  }
  return times;
}

// The example game, built for size (-Os) against the installed prefix: its
// arrays are word-aligned, its images are safe for video memory, its level
// decodes to the source file, and changing one asset reconverts only that one.
TEST_F(installPrefix, ExampleGameBuildsRunsAndRebuildsOneAsset) {
#ifndef BMP2TARN_PATH
  GTEST_SKIP() << "the example converts images, and Bmp2Tarn is not built";
#endif
  const fs::path source = dir_ / "game";
  fs::copy(fs::path(TARN_SOURCE_DIR) / "examples" / "game", source, fs::copy_options::recursive);
  const fs::path build = dir_ / "game-build";
  const RunResult configured =
      cmake({"-S", source.string(), "-B", build.string(), "-G", "Unix Makefiles",
             "-DCMAKE_BUILD_TYPE=MinSizeRel", "-DCMAKE_PREFIX_PATH=" + prefix_.string()},
            dir_.path());
  ASSERT_EQ(configured.status, 0) << configured.out << configured.err;
  const RunResult built = cmake({"--build", build.string(), "-j", "4"}, dir_.path());
  ASSERT_EQ(built.status, 0) << built.out << built.err;
  // Built for size, where compilers pack byte arrays at any address.
  EXPECT_NE(test::readText(build / "CMakeCache.txt").find("CMAKE_C_FLAGS_MINSIZEREL:STRING=-Os"),
            std::string::npos);

  const RunResult game = test::runTool((build / "game").string(), {}, dir_.path());
  EXPECT_EQ(game.status, 0) << game.out;
  // The images were converted with -l 2 although the call asks for -l 1; the
  // level keeps -l 1, and the game's check sees that it is not safe for video
  // memory, which shows the check can tell.
  for (const char* image : {"title_Char_LZ", "tiles_Char_LZ"}) {
    const size_t line = game.out.find(std::string(image) + ": 256 bytes, destination 256, ");
    ASSERT_NE(line, std::string::npos) << image << "\n" << game.out;
    EXPECT_EQ(game.out.substr(
                  game.out.find(',', game.out.find("checksum", line)),
                  game.out.find('\n', line) - game.out.find(',', game.out.find("checksum", line))),
              ", video memory safe")
        << image;
  }
  const Bytes level = test::readFile(source / "data/level1.bin");
  EXPECT_NE(game.out.find("level1_LZ: " + std::to_string(level.size()) + " bytes, destination " +
                          std::to_string(level.size()) + ", checksum " + checksum(level) +
                          ", work memory only\n"),
            std::string::npos)
      << game.out;
  EXPECT_NE(game.out.find("credits: Made with Tarn!\n"), std::string::npos) << game.out;

  // The generated title is exactly Bmp2Tarn's -l 2 output, not its -l 1 one.
  const fs::path generated = build / "tarn_assets/game";
  const Bytes title = test::readFile(generated / "title.c");
  for (const char* search : {"1", "2"}) {
    const RunResult made = test::runTool((prefix_ / "bin/Bmp2Tarn").string(),
                                         {"-s", "-l", search, "-O", (dir_ / "title.c").string(),
                                          (source / "gfx/title.bmp").string()},
                                         dir_.path());
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(test::readFile(dir_ / "title.c") == title, std::string(search) == "2")
        << "-l " << search;
  }

  // Nothing changed: nothing is converted again.
  const auto before = generatedTimes(generated);
  ASSERT_EQ(before.size(), 5u);
  const RunResult again = cmake({"--build", build.string(), "-j", "4"}, dir_.path());
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out.find("Converting"), std::string::npos) << again.out;

  // One image changes: only it is converted again.
  fs::last_write_time(source / "gfx/tiles.bmp", fs::file_time_type::clock::now());
  const RunResult rebuilt = cmake({"--build", build.string(), "-j", "4"}, dir_.path());
  ASSERT_EQ(rebuilt.status, 0) << rebuilt.err;
  EXPECT_NE(rebuilt.out.find("Converting gfx/tiles.bmp with Bmp2Tarn"), std::string::npos)
      << rebuilt.out;
  const size_t first = rebuilt.out.find("Converting");
  EXPECT_EQ(rebuilt.out.find("Converting", first + 1), std::string::npos) << rebuilt.out;
  const auto after = generatedTimes(generated);
  for (const auto& [name, time] : before) {
    EXPECT_EQ(after.at(name) != time, name == "tiles.c") << name;
  }
  EXPECT_EQ(test::runTool((build / "game").string(), {}, dir_.path()).status, 0);
}

#ifdef TARN_PATH

// A 16x16 picture of two colours with transparent pixels.
Bytes smallPicture() {
  std::vector<uint32_t> rgba;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      rgba.push_back((x * y) % 5 == 0 ? 0u : x < 8 ? 0xF08000FFu : 0x2040F0FFu);
    }
  }
  return test::makeRgbaPng(16, 16, rgba);
}

TEST_F(installPrefix, PutsTarnItsManPageAndMakeFragment) {
  for (const char* file : {"bin/tarn", "share/man/man1/tarn.1", "share/tarn/tarn.mk"}) {
    EXPECT_TRUE(fs::exists(prefix_ / file)) << file;
  }
  const RunResult version =
      test::runTool((prefix_ / "bin/tarn").string(), {"--version"}, dir_.path());
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(version.out.starts_with("tarn ")) << version.out;
}

// A toolchain file as cross builds write them: packages only below the
// target's root. The plain call cannot find the host's Tarn there; the
// documented calls can.
TEST_F(installPrefix, FoundFromAToolchainThatConfinesPackages) {
  const fs::path source = dir_ / "confined";
  fs::create_directories(source);
  fs::create_directories(dir_ / "sysroot");
  test::writeText(dir_ / "toolchain.cmake",
                  "set(CMAKE_SYSTEM_NAME Generic)\n"
                  "set(CMAKE_SYSTEM_PROCESSOR arm)\n"
                  "set(CMAKE_FIND_ROOT_PATH \"" +
                      (dir_ / "sysroot").string() +
                      "\")\n"
                      "set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)\n"
                      "set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)\n"
                      "set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)\n"
                      "set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)\n");
  struct Call {
    const char* name;
    const char* arguments;  // of find_package after Tarn 0.1 REQUIRED
    std::vector<std::string> definitions;
    bool found;
  };
  const std::vector<Call> calls = {
      {"plain", "", {"-DCMAKE_PREFIX_PATH=" + prefix_.string()}, false},
      {"host search", "NO_CMAKE_FIND_ROOT_PATH", {"-DCMAKE_PREFIX_PATH=" + prefix_.string()}, true},
      {"package folder", "", {"-DTarn_DIR=" + (prefix_ / "share/cmake/Tarn").string()}, true},
  };
  for (const Call& call : calls) {
    SCOPED_TRACE(call.name);
    test::writeText(source / "CMakeLists.txt",
                    std::string("cmake_minimum_required(VERSION 3.20)\n"
                                "project(confined LANGUAGES NONE)\n"
                                "find_package(Tarn 0.1 REQUIRED ") +
                        call.arguments +
                        ")\n"
                        "get_target_property(location Tarn::tarn IMPORTED_LOCATION)\n"
                        "message(STATUS \"tarn: ${location}\")\n");
    const fs::path build = dir_ / (std::string("confined-") + std::to_string(&call - calls.data()));
    std::vector<std::string> args = {
        "-S", source.string(), "-B", build.string(),
        "-DCMAKE_TOOLCHAIN_FILE=" + (dir_ / "toolchain.cmake").string()};
    args.insert(args.end(), call.definitions.begin(), call.definitions.end());
    const RunResult configured = cmake(args, dir_.path());
    EXPECT_EQ(configured.status == 0, call.found) << configured.out << configured.err;
    if (call.found) {
      EXPECT_NE(configured.out.find("-- tarn: " + (prefix_ / "bin/tarn").string() + "\n"),
                std::string::npos)
          << configured.out;
    }
  }
}

// GRAPHICS and PACK converted by tarn into one target with one header, which
// also includes the assets of a later call; the program checks what it gets.
// A changed options file reconverts its asset alone.
TEST_F(installPrefix, GraphicsAndPackWithOneHeader) {
  const fs::path source = dir_ / "modern";
  fs::create_directories(source / "gfx");
  test::writeFile(source / "gfx/hero.png", smallPicture());
  test::writeText(source / "gfx/hero.png.tarn", "mode = sprite\nmetatile = 2x2\n");
  test::writeFile(source / "gfx/sky-1.png", smallPicture());
  const Bytes level = test::randomBytes(700, 3);
  test::writeFile(source / "level.bin", level);
  test::writeText(
      source / "CMakeLists.txt",
      "cmake_minimum_required(VERSION 3.20)\nproject(modern LANGUAGES C)\n"
      "find_package(Tarn REQUIRED)\nadd_executable(game main.c)\n"
      "tarn_add_assets(TARGET game GRAPHICS gfx/hero.png OPTIONS -l 1 HEADER assets.h)\n"
      "tarn_add_assets(TARGET game GRAPHICS gfx/sky-1.png\n"
      "  PACK level.bin OPTIONS -l 1 PACK_OPTIONS --parse greedy)\n");
  test::writeText(
      source / "main.c",
      "#include <stdint.h>\n#include <stdio.h>\n#include <string.h>\n#include \"assets.h\"\n"
      "static int off(const void* p) { return (uintptr_t)p % 4 != 0; }\n"
      "int main(void) {\n"
      "  int bad = off(hero_tiles) + off(hero_palette) + off(sky_1_tiles) + off(level);\n"
      "  printf(\"hero %s %d tiles, %d a sprite\\n\", HERO_TILES_CHAIN, HERO_TILE_COUNT,"
      " HERO_SPRITE_TILES);\n"
      "  printf(\"sky %s\\n\", SKY_1_TILES_CHAIN);\n"
      "  printf(\"level %s %d\\n\", LEVEL_DATA_CHAIN, LEVEL_DATA_DECODED_SIZE);\n"
      "  return bad;\n}\n");
  const fs::path build = dir_ / "modern-build";
  const RunResult configured =
      cmake({"-S", source.string(), "-B", build.string(), "-G", "Unix Makefiles",
             "-DCMAKE_BUILD_TYPE=MinSizeRel", "-DCMAKE_PREFIX_PATH=" + prefix_.string()},
            dir_.path());
  ASSERT_EQ(configured.status, 0) << configured.out << configured.err;
  const RunResult built = cmake({"--build", build.string(), "-j", "4"}, dir_.path());
  ASSERT_EQ(built.status, 0) << built.out << built.err;
  const RunResult game = test::runTool((build / "game").string(), {}, dir_.path());
  EXPECT_EQ(game.status, 0) << "an array off a word boundary\n" << game.out;
  EXPECT_EQ(game.out, "hero lz77-vram 4 tiles, 4 a sprite\nsky lz77-vram\nlevel lz77 700\n");

  // The converted level decodes to the file.
  const fs::path generated = build / "tarn_assets/game";
  const RunResult unpacked = test::runTool(
      (prefix_ / "bin/tarn").string(),
      {"unpack", "-o", (dir_ / "level.out").string(), (generated / "level.h").string()},
      dir_.path());
  ASSERT_EQ(unpacked.status, 0) << unpacked.err;
  EXPECT_TRUE(test::readFile(dir_ / "level.out") == level);

  test::writeText(source / "gfx/hero.png.tarn", "mode = tiles\n");
  const RunResult rebuilt = cmake({"--build", build.string(), "-j", "4"}, dir_.path());
  ASSERT_EQ(rebuilt.status, 0) << rebuilt.err;
  EXPECT_NE(rebuilt.out.find("Converting gfx/hero.png with tarn gfx"), std::string::npos)
      << rebuilt.out;
  const size_t first = rebuilt.out.find("Converting");
  EXPECT_EQ(rebuilt.out.find("Converting", first + 1), std::string::npos) << rebuilt.out;
  EXPECT_EQ(test::runTool((build / "game").string(), {}, dir_.path()).out,
            "hero lz77-vram 4 tiles, 1 a sprite\nsky lz77-vram\nlevel lz77 700\n");
}

// The same with Make alone, through share/tarn/tarn.mk.
TEST_F(installPrefix, MakeFragmentConvertsAndRebuilds) {
  const fs::path make = test::findProgram("make");
  const fs::path cc = test::findProgram("cc");
  if (make.empty() || cc.empty()) GTEST_SKIP() << "no make or cc on PATH";
  const fs::path source = dir_ / "plain";
  fs::create_directories(source / "gfx");
  test::writeFile(source / "gfx/hero.png", smallPicture());
  const Bytes level = test::randomBytes(300, 5);
  test::writeFile(source / "level.bin", level);
  test::writeText(source / "Makefile",
                  "TARN := " + (prefix_ / "bin/tarn").string() +
                      "\nTARN_GFX_OPTIONS := -z lz77-vram\n"
                      "include " +
                      (prefix_ / "share/tarn/tarn.mk").string() +
                      "\nCFLAGS += -I$(TARN_DIR)/gfx -I$(TARN_DIR)\n"
                      "game: main.o $(TARN_DIR)/gfx/hero.o $(TARN_DIR)/level.o\n"
                      "\t$(CC) -o $@ $^\n"
                      "main.o: main.c $(TARN_DIR)/gfx/hero.h $(TARN_DIR)/level.h\n");
  test::writeText(source / "main.c",
                  "#include <stdio.h>\n#include \"hero.h\"\n#include \"level.h\"\n"
                  "int main(void) {\n"
                  "  printf(\"%s %d %d\\n\", HERO_TILES_CHAIN, HERO_TILE_COUNT,"
                  " LEVEL_DATA_DECODED_SIZE);\n"
                  "  return hero_tiles[0] == 0x10 ? 0 : 1;\n}\n");
  const RunResult built = test::runTool(make.string(), {"-j4"}, source);
  ASSERT_EQ(built.status, 0) << built.out << built.err;
  const RunResult game = test::runTool((source / "game").string(), {}, source);
  EXPECT_EQ(game.status, 0);
  EXPECT_EQ(game.out, "lz77-vram 4 300\n");

  // Nothing changed: nothing to do. A new options file reconverts the image.
  const RunResult again = test::runTool(make.string(), {"-j4"}, source);
  EXPECT_EQ(again.out.find("tarn gfx"), std::string::npos) << again.out;
  test::writeText(source / "gfx/hero.png.tarn", "compress = none\n");
  const RunResult rebuilt = test::runTool(make.string(), {"-j4"}, source);
  ASSERT_EQ(rebuilt.status, 0) << rebuilt.err;
  EXPECT_NE(rebuilt.out.find("tarn gfx"), std::string::npos) << rebuilt.out;
  EXPECT_EQ(rebuilt.out.find("tarn pack"), std::string::npos) << rebuilt.out;
}

#endif  // TARN_PATH

}  // namespace
}  // namespace tarn
