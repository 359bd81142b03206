// Builds small game projects that call tarn_add_assets with GRAPHICS, PACK
// and whole folders, against the current build installed into a prefix,
// once with each generator (Ninja where it is installed, Unix Makefiles):
// which options win, options files and folder contents that change after
// configuring, builds that do nothing when nothing changed, and headers left
// unchanged that recompile no includer.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/aseprite_writer.h"
#include "support/integration.h"
#include "support/png_writer.h"
#include "support/test_support.h"

#ifdef TARN_PATH

namespace tarn {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::RunResult;
using test::TempDir;

Bytes picture(uint32_t colour) {
  return test::tinyPicture(colour);
}

// A 16x8 picture: two tiles, so a header that says one tile changes.
Bytes widePicture() {
  std::vector<uint32_t> rgba;
  for (int i = 0; i < 128; ++i) rgba.push_back(i % 5 == 0 ? 0x000000FFu : 0x10A0F0FFu);
  return test::makeRgbaPng(16, 8, rgba);
}

// The value of `#define MACRO` in a header, or "" when it has none.
std::string macro(const fs::path& header, const std::string& name) {
  const std::string text = test::readText(header);
  const std::string line = "#define " + name + " ";
  const size_t at = text.find(line);
  if (at == std::string::npos) return "";
  const size_t start = at + line.size();
  return text.substr(start, text.find('\n', start) - start);
}

// The current build installed once for all the tests here.
class installed : public testing::Environment {
 public:
  void SetUp() override {
    if (test::findProgram("cmake").empty()) return;
    dir_ = std::make_unique<TempDir>();
    const RunResult result = test::installInto(prefix(), dir_->path());
    ok_ = result.status == 0;
    if (!ok_) std::cerr << result.out << result.err;
  }
  void TearDown() override { dir_.reset(); }
  static fs::path prefix() { return dir_->path() / "prefix"; }
  static bool ok() { return ok_; }

 private:
  static inline std::unique_ptr<TempDir> dir_;
  static inline bool ok_ = false;
};
testing::Environment* const environment = testing::AddGlobalTestEnvironment(new installed);

int conversions(const std::string& out) {
  int count = 0;
  for (size_t at = 0; (at = out.find("Converting ", at)) != std::string::npos; ++at) ++count;
  return count;
}

// A program built on one GROUP call.
struct GroupProgram {
  const char* pictures;
  const char* options;
  const char* uses;  // an expression over the group's symbols
};

class addAssets : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (test::findProgram("cmake").empty()) GTEST_SKIP() << "no cmake on PATH";
    ASSERT_TRUE(installed::ok()) << "installing the build failed";
    ninja_ = std::string(GetParam()) == "Ninja";
    if (test::findProgram(ninja_ ? "ninja" : "make").empty()) {
      GTEST_SKIP() << "no " << (ninja_ ? "ninja" : "make") << " on PATH";
    }
    fs::create_directories(source_);
  }

  // The project: a program of main.c, then `calls`.
  void project(const std::string& calls) {
    test::writeText(source_ / "CMakeLists.txt",
                    "cmake_minimum_required(VERSION 3.20)\nproject(game LANGUAGES C)\n"
                    "find_package(Tarn REQUIRED)\nadd_executable(game main.c)\n" +
                        calls);
  }

  RunResult configure() {
    return test::cmake({"-S", source_.string(), "-B", build_.string(), "-G", GetParam(),
                        "-DCMAKE_PREFIX_PATH=" + installed::prefix().string()},
                       dir_.path());
  }

  RunResult build() { return test::cmake({"--build", build_.string()}, dir_.path()); }

  // Builds, then checks that a build right after it would do nothing: Ninja
  // lists no command in a dry run; make converts and compiles nothing.
  RunResult buildThenNothing() {
    const RunResult built = build();
    EXPECT_EQ(built.status, 0) << built.out << built.err;
    if (ninja_) {
      const RunResult dry = test::runTool(test::findProgram("ninja").string(),
                                          {"-n", "-C", build_.string()}, dir_.path());
      EXPECT_EQ(dry.out.find("\n["), std::string::npos) << dry.out;
    } else {
      const RunResult again = build();
      EXPECT_EQ(again.status, 0);
      EXPECT_EQ(again.out.find("Converting"), std::string::npos) << again.out;
      EXPECT_EQ(again.out.find("Building C object"), std::string::npos) << again.out;
    }
    return built;
  }

  fs::path generated(const std::string& file) const { return build_ / "tarn_assets/game" / file; }

  // Builds afresh a program whose main.c returns `program.uses` through the
  // HEADER of one GROUP call; the group converts once.
  void buildGroupProgram(const GroupProgram& program) {
    fs::remove_all(build_);
    test::writeText(source_ / "main.c", std::string("#include \"assets.h\"\nint main(void) {\n"
                                                    "  return (") +
                                            program.uses + ") < 0;\n}\n");
    project(std::string("tarn_add_assets(TARGET game GROUP sprites ") + program.pictures +
            " GRAPHICS_OPTIONS " + program.options + " HEADER assets.h)\n");
    const RunResult configured = configure();
    ASSERT_EQ(configured.status, 0) << configured.out << configured.err;
    const RunResult built = buildThenNothing();
    EXPECT_EQ(conversions(built.out), 1) << built.out;
  }

  TempDir dir_;
  fs::path source_ = dir_ / "game";
  fs::path build_ = dir_ / "build";
  bool ninja_ = false;
};

// An asset's own options file beats the call-wide options, also when it is
// created, edited or removed after configuring; GRAPHICS_VRAM OFF sends
// the graphics to work memory, and lz77 is written safe for video memory
// everywhere else.
TEST_P(addAssets, OwnOptionsFileWinsAndIsFollowedWithoutConfiguring) {
  fs::create_directories(source_ / "data");
  test::writeFile(source_ / "data/intro.txt", test::bytesOf("hello hello hello hello hello"));
  test::writeText(source_ / "data/intro.txt.tarn", "compress = rle\n");
  test::writeFile(source_ / "data/level.bin", test::randomBytes(64, 1));
  test::writeFile(source_ / "hero.png", picture(0xF08000FFu));
  test::writeFile(source_ / "sky.png", picture(0x2040F0FFu));
  test::writeText(source_ / "main.c", "#include \"assets.h\"\nint main(void) { return 0; }\n");
  project(
      "tarn_add_assets(TARGET game PACK data/intro.txt data/level.bin GRAPHICS hero.png\n"
      "  OPTIONS -l 1 PACK_OPTIONS -z auto HEADER assets.h)\n"
      "tarn_add_assets(TARGET game GRAPHICS sky.png GRAPHICS_OPTIONS -z lz77 GRAPHICS_VRAM OFF)\n");
  const RunResult configured = configure();
  ASSERT_EQ(configured.status, 0) << configured.out << configured.err;
  buildThenNothing();
  EXPECT_EQ(macro(generated("intro.h"), "INTRO_DATA_CHAIN"), "\"rle\"");
  EXPECT_EQ(macro(generated("hero.h"), "HERO_TILES_CHAIN"), "\"lz77-vram\"");
  EXPECT_EQ(macro(generated("hero.h"), "HERO_TILES_MEMORY"), "\"vram\"");
  EXPECT_EQ(macro(generated("sky.h"), "SKY_TILES_CHAIN"), "\"lz77\"");
  EXPECT_EQ(macro(generated("sky.h"), "SKY_TILES_MEMORY"), "\"wram\"");
  const std::string autoChain = macro(generated("level.h"), "LEVEL_DATA_CHAIN");

  struct Step {
    const char* name;
    void (*change)(const fs::path& source);
    const char* chain;  // of level.bin afterwards, or nullptr for what auto chose
  };
  const std::vector<Step> steps = {
      {"options file created",
       [](const fs::path& source) {
         test::writeText(source / "data/level.bin.tarn", "compress = huff8\n");
       },
       "\"huff8\""},
      {"options file edited",
       [](const fs::path& source) {
         test::writeText(source / "data/level.bin.tarn", "compress = diff8\n");
       },
       "\"diff8\""},
      {"options file removed",
       [](const fs::path& source) { fs::remove(source / "data/level.bin.tarn"); }, nullptr},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.change(source_);
    const RunResult built = buildThenNothing();
    EXPECT_NE(built.out.find("Converting data/level.bin with tarn pack"), std::string::npos)
        << built.out;
    EXPECT_EQ(conversions(built.out), 1) << built.out;
    EXPECT_EQ(macro(generated("level.h"), "LEVEL_DATA_CHAIN"), step.chain ? step.chain : autoChain);
    EXPECT_EQ(macro(generated("intro.h"), "INTRO_DATA_CHAIN"), "\"rle\"");
  }
}

// A value that tarn refuses names the generated options file and its line,
// and the line before it names the call and the words it came from.
TEST_P(addAssets, ErrorLeadsBackToTheCall) {
  test::writeFile(source_ / "level.bin", test::randomBytes(64, 1));
  test::writeText(source_ / "main.c", "int main(void) { return 0; }\n");
  project("tarn_add_assets(TARGET game PACK level.bin OPTIONS -r PACK_OPTIONS --parse sideways)\n");
  const RunResult configured = configure();
  ASSERT_EQ(configured.status, 0) << configured.out << configured.err;
  const RunResult built = build();
  EXPECT_NE(built.status, 0);
  const std::string said = built.out + built.err;
  std::smatch where;
  ASSERT_TRUE(std::regex_search(said, where, std::regex(R"((/\S+\.tarn):(\d+): )"))) << said;
  EXPECT_NE(said.find("sideways"), std::string::npos) << said;
  std::istringstream file(test::readText(where[1].str()));
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  const size_t number = std::stoul(where[2].str());
  ASSERT_GE(number, 2u);
  ASSERT_LE(number, lines.size());
  EXPECT_EQ(lines[number - 1], "parse = sideways");
  const std::string& comment = lines[number - 2];
  EXPECT_NE(
      comment.find("tarn_add_assets call 1 for game in " + (source_ / "CMakeLists.txt").string() +
                   ", PACK_OPTIONS: --parse sideways"),
      std::string::npos)
      << comment;
}

// A pixel edit that leaves the header's text as it was recompiles the
// asset's C file and no includer of the header; one that changes the text
// recompiles the includers in the same build.
TEST_P(addAssets, UnchangedHeaderRecompilesNoIncluder) {
  test::writeFile(source_ / "hero.png", picture(0xF08000FFu));
  test::writeText(source_ / "main.c",
                  "#include \"assets.h\"\nint main(void) { return HERO_TILE_COUNT == 0; }\n");
  project("tarn_add_assets(TARGET game GRAPHICS hero.png HEADER assets.h)\n");
  const RunResult configured = configure();
  ASSERT_EQ(configured.status, 0) << configured.out << configured.err;
  buildThenNothing();
  const fs::path includer = build_ / "CMakeFiles/game.dir/main.c.o";
  const fs::path own = build_ / "CMakeFiles/game.dir/tarn_assets/game/hero.c.o";
  ASSERT_TRUE(fs::exists(includer));
  ASSERT_TRUE(fs::exists(own));

  struct Case {
    const char* name;
    Bytes picture;
    bool headerChanges;
  };
  const std::vector<Case> cases = {
      {"other colours, same header", picture(0x2040F0FFu), false},
      {"two tiles", widePicture(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto includerBefore = fs::last_write_time(includer);
    const auto ownBefore = fs::last_write_time(own);
    const std::string header = test::readText(generated("hero.h"));
    test::writeFile(source_ / "hero.png", c.picture);
    const RunResult built = buildThenNothing();
    EXPECT_EQ(conversions(built.out), 1) << built.out;
    EXPECT_EQ(test::readText(generated("hero.h")) != header, c.headerChanges);
    EXPECT_NE(fs::last_write_time(own), ownBefore) << "the C file's bytes changed";
    EXPECT_EQ(fs::last_write_time(includer) != includerBefore, c.headerChanges) << built.out;
  }
}

// Every picture below GRAPHICS_DIRECTORY and every data file below
// PACK_DIRECTORY, named after its path there; options files, a sheet's
// JSON and hidden files left out. A file added is converted and one removed
// dropped at the next build, without configuring by hand.
TEST_P(addAssets, FoldersGiveEveryFileNamedByItsPath) {
  for (const char* folder : {"gfx/enemies", "gfx/.cache", "data/levels"}) {
    fs::create_directories(source_ / folder);
  }
  test::writeFile(source_ / "gfx/enemies/bat.png", picture(0x2040F0FFu));
  test::writeText(source_ / "gfx/enemies/bat.png.tarn", "compress = rle\n");
  test::writeFile(source_ / "gfx/1level.png", picture(0x20F040FFu));
  test::writeFile(source_ / "gfx/hero-run.png", picture(0xF04020FFu));
  test::writeText(source_ / "gfx/notes.txt", "not a picture\n");
  test::writeFile(source_ / "gfx/.hidden.png", picture(0xFFFFFFFFu));
  test::writeFile(source_ / "gfx/.cache/old.png", picture(0xFFFFFFFFu));
  test::writeFile(source_ / "data/levels/one.bin", test::randomBytes(30, 2));
  test::writeText(source_ / "data/levels/one.bin.tarn", "compress = rle\n");
  test::writeFile(source_ / "data/_intro.txt", test::bytesOf("hello"));
  test::writeFile(source_ / "data/walk.png", picture(0x2040F0FFu));
  test::writeFile(source_ / "data/walk.json", test::bytesOf("{\"frames\": []}"));
  test::writeFile(source_ / "data/table.json", test::bytesOf("[1, 2]"));
  test::writeFile(source_ / "data/.keep", {});
  test::writeText(source_ / "main.c",
                  "#include \"assets.h\"\n"
                  "int main(void) {\n"
                  "  return enemies_bat_tiles[0] + hero_run_tiles[0] + levels_one[0] +"
                  " asset__intro[0] + walk[0] + table[0] == 0;\n}\n");
  project(
      "tarn_add_assets(TARGET game GRAPHICS_DIRECTORY gfx PACK_DIRECTORY data PACK_OPTIONS -z none"
      " HEADER assets.h)\n");
  const RunResult configured = configure();
  ASSERT_EQ(configured.status, 0) << configured.out << configured.err;
  const RunResult built = buildThenNothing();
  EXPECT_EQ(conversions(built.out), 7) << built.out;

  const std::vector<std::string> headers = {"enemies_bat.h", "asset_1level.h", "hero_run.h",
                                            "levels_one.h",  "asset__intro.h", "walk.h",
                                            "table.h"};
  std::string expected;
  for (const std::string& header : headers) expected += "#include \"" + header + "\"\n";
  const auto included = [&] {
    std::string lines;
    std::istringstream text(test::readText(generated("assets.h")));
    for (std::string line; std::getline(text, line);) {
      if (line.starts_with("#include")) lines += line + "\n";
    }
    return lines;
  };
  auto sorted = [](std::string lines) {
    std::vector<std::string> all;
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);) all.push_back(line);
    std::sort(all.begin(), all.end());
    return all;
  };
  EXPECT_EQ(sorted(included()), sorted(expected));
  // The options files beside the assets were used.
  EXPECT_EQ(macro(generated("enemies_bat.h"), "ENEMIES_BAT_TILES_CHAIN"), "\"rle\"");
  EXPECT_EQ(macro(generated("levels_one.h"), "LEVELS_ONE_DATA_CHAIN"), "\"rle\"");
  EXPECT_EQ(macro(generated("table.h"), "TABLE_DATA_CHAIN"), "\"\"");

  test::writeFile(source_ / "gfx/enemies/rat.png", picture(0x808080FFu));
  fs::remove(source_ / "gfx/1level.png");
  test::writeText(generated("notes.txt"), "not the build's\n");
  const RunResult again = buildThenNothing();
  EXPECT_EQ(conversions(again.out), 1) << again.out;
  EXPECT_NE(again.out.find("Converting gfx/enemies/rat.png with tarn gfx"), std::string::npos)
      << again.out;
  const std::string now = included();
  EXPECT_NE(now.find("#include \"enemies_rat.h\"\n"), std::string::npos) << now;
  EXPECT_EQ(now.find("asset_1level"), std::string::npos) << now;
  // The removed picture's files are gone, so that a source including its
  // header fails; the others' files, and what else the folder holds, stay.
  EXPECT_FALSE(fs::exists(generated("asset_1level.h")));
  EXPECT_FALSE(fs::exists(generated("asset_1level.c")));
  EXPECT_TRUE(fs::exists(generated("enemies_bat.h")));
  EXPECT_TRUE(fs::exists(generated("enemies_rat.h")));
  EXPECT_TRUE(fs::exists(generated("notes.txt")));
}

// The editor's JSON for a sheet of one 8x8 frame shown for `ms` milliseconds.
std::string sheetData(int ms) {
  return "{\"frames\": [{\"filename\": \"f 0\", \"frame\": {\"x\": 0, \"y\": 0, \"w\": 8, "
         "\"h\": 8}, \"duration\": " +
         std::to_string(ms) + "}], \"meta\": {\"frameTags\": []}}\n";
}

// The JSON beside a sheet is followed like its options file: created,
// edited or removed after configuring, it reconverts that picture alone.
TEST_P(addAssets, SheetDataReconvertsItsPicture) {
  test::writeFile(source_ / "hero.png", picture(0xF08000FFu));
  test::writeFile(source_ / "sky.png", picture(0x2040F0FFu));
  test::writeText(source_ / "main.c", "int main(void) { return 0; }\n");
  project("tarn_add_assets(TARGET game GRAPHICS hero.png sky.png)\n");
  const RunResult configured = configure();
  ASSERT_EQ(configured.status, 0) << configured.out << configured.err;
  buildThenNothing();
  struct Step {
    const char* name;
    void (*change)(const fs::path& source);
  };
  const std::vector<Step> steps = {
      {"created",
       [](const fs::path& source) { test::writeText(source / "hero.json", sheetData(100)); }},
      {"edited",
       [](const fs::path& source) { test::writeText(source / "hero.json", sheetData(250)); }},
      {"removed", [](const fs::path& source) { fs::remove(source / "hero.json"); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.change(source_);
    const RunResult built = buildThenNothing();
    EXPECT_NE(built.out.find("Converting hero.png with tarn gfx"), std::string::npos) << built.out;
    EXPECT_EQ(conversions(built.out), 1) << built.out;
  }
}

// A palette file the call's options name is read from the calling folder
// (tarn itself runs in the build folder) and is a dependency of every
// conversion of the call: an edit reconverts them, and their palette is the
// file's.
TEST_P(addAssets, PaletteFileOfTheOptionsIsADependency) {
  test::writeFile(source_ / "hero.png", picture(0xF08000FFu));
  fs::create_directories(source_ / "art");
  // Entry 0 is the backdrop; the picture's black and orange follow.
  test::writeText(source_ / "art/master.hex", "000000\n000000\nf08000\n");
  test::writeText(source_ / "main.c", "int main(void) { return 0; }\n");
  project(
      "tarn_add_assets(TARGET game GRAPHICS hero.png GRAPHICS_OPTIONS --palette "
      "art/master.hex)\n");
  const RunResult configured = configure();
  ASSERT_EQ(configured.status, 0) << configured.out << configured.err;
  buildThenNothing();
  EXPECT_EQ(macro(generated("hero.h"), "HERO_PALETTE_COUNT"), "3");
  test::writeText(source_ / "art/master.hex", "000000\n000000\nf08000\n102030\n");
  const RunResult built = buildThenNothing();
  EXPECT_EQ(conversions(built.out), 1) << built.out;
  EXPECT_EQ(macro(generated("hero.h"), "HERO_PALETTE_COUNT"), "4");
}

// A palette that an asset's own options file names lies beside that file; it
// is a dependency of the asset's conversion, and so is another one the
// options file is edited to name.
TEST_P(addAssets, PaletteFileOfTheOwnOptionsFileIsADependency) {
  fs::create_directories(source_ / "gfx");
  test::writeFile(source_ / "gfx/hero.png", picture(0xF08000FFu));
  test::writeText(source_ / "gfx/master.hex", "000000\n000000\nf08000\n");
  test::writeText(source_ / "gfx/other.hex", "000000\n000000\nf08000\n102030\n203040\n");
  test::writeText(source_ / "gfx/hero.png.tarn", "palette = master.hex\n");
  test::writeText(source_ / "main.c", "int main(void) { return 0; }\n");
  project("tarn_add_assets(TARGET game GRAPHICS gfx/hero.png)\n");
  const RunResult configured = configure();
  ASSERT_EQ(configured.status, 0) << configured.out << configured.err;
  buildThenNothing();
  EXPECT_EQ(macro(generated("hero.h"), "HERO_PALETTE_COUNT"), "3");
  test::writeText(source_ / "gfx/master.hex", "000000\n000000\nf08000\n102030\n");
  RunResult built = buildThenNothing();
  EXPECT_EQ(conversions(built.out), 1) << built.out;
  EXPECT_EQ(macro(generated("hero.h"), "HERO_PALETTE_COUNT"), "4");
  test::writeText(source_ / "gfx/hero.png.tarn", "palette = other.hex\n");
  buildThenNothing();
  EXPECT_EQ(macro(generated("hero.h"), "HERO_PALETTE_COUNT"), "5");
  test::writeText(source_ / "gfx/other.hex", "000000\n000000\nf08000\n102030\n");
  built = buildThenNothing();
  EXPECT_EQ(conversions(built.out), 1) << built.out;
  EXPECT_EQ(macro(generated("hero.h"), "HERO_PALETTE_COUNT"), "4");
}

// Animation files, listed or found in the folder, are converted by tarn gfx
// like any picture; where this tarn cannot read them yet, the conversions
// are there all the same.
TEST_P(addAssets, AnimationFilesAreConverted) {
  fs::create_directories(source_ / "gfx");
  test::AseFile ase;
  ase.layers.push_back({"body"});
  ase.frames.push_back({100, {test::imageCel(0, 0, 0, 8, 8, Bytes(8 * 8 * 4, 0xFF))}});
  test::writeFile(source_ / "gfx/walk.aseprite", test::makeAseprite(ase));
  test::writeFile(source_ / "title.ase", test::makeAseprite(ase));
  test::writeText(source_ / "main.c", "#include \"assets.h\"\nint main(void) { return 0; }\n");
  project(
      "tarn_add_assets(TARGET game GRAPHICS title.ase GRAPHICS_DIRECTORY gfx HEADER assets.h)\n");
  const RunResult configured = configure();
  ASSERT_EQ(configured.status, 0) << configured.out << configured.err;
  const bool readable =
      test::runTool(TARN_PATH, {"gfx", "-o", "probe", "title.ase"}, source_).status == 0;
  const RunResult built =
      test::cmake({"--build", build_.string(), "--", ninja_ ? "-k0" : "-k"}, dir_.path());
  for (const char* source : {"title.ase", "gfx/walk.aseprite"}) {
    SCOPED_TRACE(source);
    EXPECT_NE(built.out.find(std::string("Converting ") + source + " with tarn gfx"),
              std::string::npos)
        << built.out;
  }
  if (readable) {
    ASSERT_EQ(built.status, 0) << built.out << built.err;
    EXPECT_NE(macro(generated("walk.h"), "WALK_TILE_COUNT"), "");
  }
}

// A picture of 8x8 pixels whose left half is `left` and right half `right`.
Bytes halves(uint32_t left, uint32_t right) {
  std::vector<uint32_t> rgba;
  for (int i = 0; i < 64; ++i) rgba.push_back(i % 8 < 4 ? left : right);
  return test::makeRgbaPng(8, 8, rgba);
}

// A GROUP's pictures go to one conversion, which each change concerning the
// group runs once: a pixel edit in any picture, the call's options, the
// list, the first picture's options file (created, edited or removed after
// configuring). Another picture's options file, which tarn does not read,
// converts nothing; a header left as it was recompiles no includer.
TEST_P(addAssets, GroupReconvertsOnceForWhatConcernsIt) {
  test::writeFile(source_ / "a.png", picture(0xF08000FFu));
  test::writeFile(source_ / "b.png", halves(0x2040F0FFu, 0x20F040FFu));
  test::writeFile(source_ / "c.png", picture(0x808080FFu));
  test::writeFile(source_ / "hero.png", picture(0x2040F0FFu));
  test::writeText(source_ / "main.c",
                  "#include \"assets.h\"\n"
                  "int main(void) { return sprites_b_map[0] + SPRITES_TILE_COUNT == 0; }\n");
  const auto calls = [](const std::string& pictures, const std::string& options) {
    return "tarn_add_assets(TARGET game GRAPHICS hero.png HEADER assets.h)\n"
           "tarn_add_assets(TARGET game GROUP sprites GRAPHICS " +
           pictures + "\n  GRAPHICS_OPTIONS -m map --shared --map-layout flat" + options + ")\n";
  };
  project(calls("a.png b.png", ""));
  const RunResult configured = configure();
  ASSERT_EQ(configured.status, 0) << configured.out << configured.err;
  const RunResult first = buildThenNothing();
  EXPECT_EQ(conversions(first.out), 2) << first.out;
  EXPECT_NE(first.out.find("Converting GROUP sprites (2 pictures) with tarn gfx"),
            std::string::npos)
      << first.out;
  EXPECT_NE(test::readText(generated("assets.h")).find("#include \"sprites.h\""),
            std::string::npos);
  EXPECT_EQ(macro(generated("sprites.h"), "SPRITES_MAP_LAYOUT"), "\"flat\"");
  const fs::path includer = build_ / "CMakeFiles/game.dir/main.c.o";
  ASSERT_TRUE(fs::exists(includer));

  struct Step {
    const char* name;
    std::function<void()> change;
    int conversions;  // of the group; hero.png never converts again
    bool recompiles;  // main.c, through a changed header
  };
  const std::vector<Step> steps = {
      {"pixel edit in the second picture, same header",
       [&] { test::writeFile(source_ / "b.png", halves(0x2040F0FFu, 0xF0F0F0FFu)); }, 1, false},
      {"call options", [&] { project(calls("a.png b.png", " -z rle")); }, 1, true},
      {"a picture more", [&] { project(calls("a.png b.png c.png", " -z rle")); }, 1, true},
      {"first picture's options file created",
       [&] { test::writeText(source_ / "a.png.tarn", "compress = none\n"); }, 1, true},
      {"first picture's options file edited",
       [&] { test::writeText(source_ / "a.png.tarn", "compress = lz77\n"); }, 1, true},
      {"second picture's options file, which tarn does not read",
       [&] { test::writeText(source_ / "b.png.tarn", "compress = huff8\n"); }, 0, false},
      {"first picture's options file removed", [&] { fs::remove(source_ / "a.png.tarn"); }, 1,
       true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    const auto before = fs::last_write_time(includer);
    step.change();
    const RunResult built = buildThenNothing();
    EXPECT_EQ(conversions(built.out), step.conversions) << built.out;
    EXPECT_EQ(built.out.find("hero.png"), std::string::npos) << built.out;
    EXPECT_EQ(fs::last_write_time(includer) != before, step.recompiles) << built.out;
  }
  EXPECT_NE(test::readText(generated("sprites.h")).find("sprites_c_map["), std::string::npos);
}

// Three pictures, one of them in a folder below, for the groups' programs.
void groupPictures(const fs::path& source) {
  fs::create_directories(source / "gfx/enemies");
  test::writeFile(source / "gfx/a.png", picture(0xF08000FFu));
  test::writeFile(source / "gfx/enemies/b.png", halves(0x2040F0FFu, 0x20F040FFu));
  test::writeFile(source / "gfx/c.png", halves(0x2040F0FFu, 0xF08000FFu));
}

// A group's header compiles through HEADER in a program that uses its
// symbols, for pictures listed or found in a folder, maps sharing a tile set.
TEST_P(addAssets, GroupHeaderCompiles) {
  groupPictures(source_);
  const std::vector<GroupProgram> cases = {
      {"GRAPHICS gfx/a.png gfx/enemies/b.png gfx/c.png", "-m map --shared --map-layout flat",
       "SPRITES_TILE_COUNT + sprites_tiles[0] + sprites_a_map[0] + sprites_c_map[0]"},
      {"GRAPHICS_DIRECTORY gfx", "-m map --shared --map-layout flat",
       "sprites_palette[0] + sprites_a_map[0] + sprites_b_map[0] + sprites_c_map[0]"},
  };
  for (const GroupProgram& c : cases) {
    SCOPED_TRACE(std::string(c.pictures) + " " + c.options);
    buildGroupProgram(c);
  }
}

// Sprites sharing one palette, each picture with its own tiles, once this
// tarn has --shared-palette.
TEST_P(addAssets, GroupWithSharedPaletteCompiles) {
  const RunResult help = test::runTool(TARN_PATH, {"gfx", "--help"}, source_);
  if (help.out.find("--shared-palette ") == std::string::npos) {
    GTEST_SKIP() << "tarn gfx has no --shared-palette yet";
  }
  groupPictures(source_);
  buildGroupProgram(
      {"GRAPHICS gfx/a.png gfx/enemies/b.png gfx/c.png", "-m sprite --shared-palette",
       "sprites_palette[0] + sprites_a_tiles[0] + sprites_b_tiles[0] + sprites_c_tiles[0]"});
}

// A group whose names another asset or a picture of its own would take, a
// name that cannot name arrays and a group without pictures are refused
// when configuring, naming both sides.
TEST_P(addAssets, GroupRefusals) {
  fs::create_directories(source_ / "other");
  for (const char* file : {"a.png", "b.png", "other/a.png", "sprites_a.png", "sprites.png"}) {
    test::writeFile(source_ / file, picture(0x2040F0FFu));
  }
  test::writeText(source_ / "main.c", "int main(void) { return 0; }\n");
  struct Case {
    const char* calls;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"tarn_add_assets(TARGET game GRAPHICS sprites_a.png)\n"
       "tarn_add_assets(TARGET game GROUP sprites GRAPHICS a.png)\n",
       "two assets of game are named sprites_a: sprites_a.png and a.png in GROUP sprites"},
      {"tarn_add_assets(TARGET game GROUP sprites GRAPHICS a.png)\n"
       "tarn_add_assets(TARGET game GRAPHICS sprites.png)\n",
       "two assets of game are named sprites: GROUP sprites and sprites.png"},
      {"tarn_add_assets(TARGET game GROUP sprites GRAPHICS a.png other/a.png)\n",
       "two assets of game are named sprites_a: a.png in GROUP sprites and other/a.png in GROUP "
       "sprites"},
      {"tarn_add_assets(TARGET game GROUP 2d GRAPHICS a.png)\n",
       "GROUP \"2d\" cannot name C arrays"},
      {"tarn_add_assets(TARGET game GROUP sprites PACK a.png)\n",
       "GROUP sprites needs its pictures in GRAPHICS or GRAPHICS_DIRECTORY"},
      {"tarn_add_assets(TARGET game GROUP sprites GRAPHICS a.png missing.png)\n",
       "missing.png (GROUP sprites): no such file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.calls);
    fs::remove_all(build_);
    project(c.calls);
    const RunResult configured = configure();
    EXPECT_NE(configured.status, 0);
    const std::string said = configured.out + configured.err;
    // CMake wraps long messages; compare with the breaks taken out.
    const std::string flat = std::regex_replace(said, std::regex(R"(\s+)"), " ");
    EXPECT_NE(flat.find(c.message), std::string::npos) << said;
  }
}

// The function's table of tarn's one-letter options against tarn's own help:
// the same letters with the same long names (-h, the help, aside).
TEST(addAssetsTable, OneLetterOptionsAreTarns) {
  const std::string module = test::readText(fs::path(TARN_SOURCE_DIR) / "cmake/TarnAssets.cmake");
  std::smatch table;
  ASSERT_TRUE(
      std::regex_search(module, table, std::regex(R"(set\(_TARN_SHORT_OPTIONS ([^)]*)\))")));
  std::set<std::string> inModule;
  std::istringstream entries(table[1].str());
  for (std::string entry; entries >> entry;) inModule.insert(entry);

  std::set<std::string> inHelp;
  const std::regex option(R"(\n  -([A-Za-z]),--([a-z0-9-]+))");
  for (const char* command : {"gfx", "pack"}) {
    const RunResult help = test::runTool(TARN_PATH, {command, "--help"}, fs::current_path());
    ASSERT_EQ(help.status, 0) << help.err;
    for (std::sregex_iterator at(help.out.begin(), help.out.end(), option), end; at != end; ++at) {
      if ((*at)[1] != "h") inHelp.insert((*at)[1].str() + "=" + (*at)[2].str());
    }
  }
  EXPECT_EQ(inModule, inHelp);
}

INSTANTIATE_TEST_SUITE_P(Generators, addAssets, testing::Values("Ninja", "Unix Makefiles"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param) == "Ninja" ? "Ninja" : "Make";
                         });

}  // namespace
}  // namespace tarn

#endif  // TARN_PATH
