// Runs GNU make on small projects that include the source tree's tarn.mk and
// convert with the built tarn: the default goal, what reconverts after which
// change, folders read afresh at each run, names and their collisions, a
// missing source, and the header of all assets compiled into a program.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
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

std::string fragment() {
  return (fs::path(TARN_SOURCE_DIR) / "cmake/tarn.mk").string();
}

// Counts the lines of `text` that hold `word`.
int linesWith(const std::string& text, const std::string& word) {
  int count = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (text.substr(start, end - start).find(word) != std::string::npos) ++count;
    start = end + 1;
  }
  return count;
}

// Gives every file below `dir` one time in the past, so that a file renewed
// afterwards is newer than everything, however coarse the file times.
void ageAll(const fs::path& dir) {
  const auto past = fs::file_time_type::clock::now() - std::chrono::seconds(100);
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file()) fs::last_write_time(entry.path(), past);
  }
}

void renew(const fs::path& file) {
  fs::last_write_time(file, fs::file_time_type::clock::now());
}

// The editor's JSON for a sheet of one 8x8 frame shown for `ms` milliseconds.
std::string sheetData(int ms) {
  return "{\"frames\": [{\"filename\": \"hero 0\", \"frame\": {\"x\": 0, \"y\": 0, \"w\": 8, "
         "\"h\": 8}, \"duration\": " +
         std::to_string(ms) + "}], \"meta\": {\"frameTags\": []}}\n";
}

std::set<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::set<std::string> set;
  for (std::string word; in >> word;) set.insert(word);
  return set;
}

class tarnMk : public testing::Test {
 protected:
  void SetUp() override {
    make_ = test::findProgram("make");
    if (make_.empty()) GTEST_SKIP() << "no make on PATH";
    // A copy of tarn of its own, so that a test may renew it.
    tarn_ = dir_ / "bin/tarn";
    fs::create_directories(tarn_.parent_path());
    fs::copy_file(TARN_PATH, tarn_);
    fs::permissions(tarn_, fs::perms::owner_all);
  }

  // A Makefile of `head`, the include, then `tail`.
  void makefile(const std::string& head, const std::string& tail) {
    test::writeText(dir_ / "Makefile", "TARN := " + tarn_.string() + "\n" + head + "include " +
                                           fragment() + "\n" + tail);
  }

  RunResult make(const std::vector<std::string>& args = {}) {
    return test::runTool(make_.string(), args, dir_.path());
  }

  // Ages every file, applies `change`, then builds with `args`: `make -q`
  // says out of date before exactly when `outOfDate`, and up to date after.
  // Returns the build's output.
  RunResult changeThenBuild(void (*change)(const fs::path&), const std::vector<std::string>& args,
                            bool outOfDate) {
    ageAll(dir_.path());
    change(dir_.path());
    std::vector<std::string> question = args;
    question.insert(question.begin(), "-q");
    EXPECT_EQ(make(question).status, outOfDate ? 1 : 0);
    const RunResult built = make(args);
    EXPECT_EQ(built.status, 0) << built.err;
    EXPECT_EQ(make(question).status, 0) << "still out of date after the build";
    return built;
  }

  // The output of the Makefile's `show` rule.
  std::string show(const std::string& variable) {
    const RunResult shown = make({"show", "WHAT=" + variable});
    EXPECT_EQ(shown.status, 0) << shown.err;
    return shown.out;
  }

  TempDir dir_;
  fs::path make_;
  fs::path tarn_;
};

const char* const kShowRule = "show: ; @echo $($(WHAT))\n";

// Including the fragment defines rules, yet `make` builds the Makefile's own
// first target, whether it comes after the include or before it.
TEST_F(tarnMk, DefaultGoalStaysTheMakefilesOwn) {
  fs::create_directories(dir_ / "gfx");
  test::writeFile(dir_ / "gfx/hero.png", picture(0xF08000FFu));
  test::writeFile(dir_ / "level.bin", test::randomBytes(40, 1));
  struct Case {
    const char* name;
    const char* head;
    const char* tail;
  };
  const std::vector<Case> cases = {
      {"all after the include", "TARN_GRAPHICS := gfx/hero.png\nTARN_DATA := level.bin\n",
       "all: $(TARN_SOURCES) $(TARN_HEADER)\n\t@echo built all\nother:\n\t@echo built other\n"},
      {"all before the include",
       "TARN_GRAPHICS := gfx/hero.png\nTARN_DATA := level.bin\n"
       "all: tarn_assets/gfx/hero.c tarn_assets/level.c tarn_assets/assets.h\n\t@echo built all\n",
       "other:\n\t@echo built other\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_ / "tarn_assets");
    makefile(c.head, c.tail);
    const RunResult built = make();
    ASSERT_EQ(built.status, 0) << built.err;
    EXPECT_NE(built.out.find("built all\n"), std::string::npos) << built.out;
    EXPECT_EQ(built.out.find("built other"), std::string::npos) << built.out;
    EXPECT_TRUE(fs::exists(dir_ / "tarn_assets/gfx/hero.c"));
    EXPECT_TRUE(fs::exists(dir_ / "tarn_assets/level.h"));
  }

  // The rule-per-file call of earlier versions now says what to do instead.
  makefile("", "$(eval $(call tarn_pack_rule,level.bin))\nall:\n\t@echo built all\n");
  const RunResult refused = make();
  EXPECT_NE(refused.status, 0);
  EXPECT_NE(refused.err.find("list level.bin in TARN_DATA"), std::string::npos) << refused.err;
}

// After a full build `make -q` holds; each change reconverts exactly the
// assets it concerns, and afterwards `make -q` holds again.
TEST_F(tarnMk, ReconvertsWhatAChangeConcerns) {
  fs::create_directories(dir_ / "gfx");
  test::writeFile(dir_ / "gfx/hero.png", picture(0xF08000FFu));
  test::writeFile(dir_ / "level.bin", test::randomBytes(40, 1));
  makefile(
      "TARN_GRAPHICS := gfx/hero.png\nTARN_DATA := level.bin\n"
      "TARN_GFX_OPTIONS ?= -z lz77-vram\n",
      "all: $(TARN_SOURCES) $(TARN_HEADER)\n");
  const fs::path otherTarn = dir_ / "other/tarn";
  fs::create_directories(otherTarn.parent_path());
  fs::copy_file(tarn_, otherTarn);

  struct Case {
    const char* name;
    std::vector<std::string> args;  // of make: variables set on its command line
    void (*change)(const fs::path& dir);
    int gfx;   // conversions by tarn gfx expected
    int pack;  // by tarn pack
  };
  const auto none = [](const fs::path&) {};
  // A palette for --palette: the backdrop, then the picture's black and orange.
  test::writeText(dir_ / "art.hex", "000000\n000000\nf08000\n");
  test::writeText(dir_ / "gfx/own.hex", "000000\n000000\nf08000\n");
  const std::vector<Case> cases = {
      {"nothing changed", {}, none, 0, 0},
      {"graphics options", {"TARN_GFX_OPTIONS=-z rle"}, none, 1, 0},
      {"graphics options back", {}, none, 1, 0},
      {"same options in other words", {"TARN_GFX_OPTIONS=--compress=lz77-vram"}, none, 0, 0},
      {"pack options", {"TARN_PACK_OPTIONS=-z lz77"}, none, 0, 1},
      {"pack options back", {}, none, 0, 1},
      {"another TARN", {"TARN=" + otherTarn.string()}, none, 1, 1},
      {"TARN back", {}, none, 1, 1},
      {"TARN rebuilt", {}, [](const fs::path& dir) { renew(dir / "bin/tarn"); }, 1, 1},
      {"source edited", {}, [](const fs::path& dir) { renew(dir / "level.bin"); }, 0, 1},
      {"options file created",
       {},
       [](const fs::path& dir) { test::writeText(dir / "gfx/hero.png.tarn", "compress = none\n"); },
       1,
       0},
      {"options file edited",
       {},
       [](const fs::path& dir) { renew(dir / "gfx/hero.png.tarn"); },
       1,
       0},
      {"options file removed",
       {},
       [](const fs::path& dir) { fs::remove(dir / "gfx/hero.png.tarn"); },
       1,
       0},
      {"sheet data created",
       {},
       [](const fs::path& dir) { test::writeText(dir / "gfx/hero.json", sheetData(100)); },
       1,
       0},
      {"sheet data edited",
       {},
       [](const fs::path& dir) { test::writeText(dir / "gfx/hero.json", sheetData(200)); },
       1,
       0},
      {"sheet data removed",
       {},
       [](const fs::path& dir) { fs::remove(dir / "gfx/hero.json"); },
       1,
       0},
      {"palette given", {"TARN_GFX_OPTIONS=--palette art.hex"}, none, 1, 0},
      {"palette edited",
       {"TARN_GFX_OPTIONS=--palette art.hex"},
       [](const fs::path& dir) { renew(dir / "art.hex"); },
       1,
       0},
      {"palette no longer given", {}, none, 1, 0},
      // tarn finds it beside the options file that names it.
      {"palette named by the options file",
       {},
       [](const fs::path& dir) {
         test::writeText(dir / "gfx/hero.png.tarn", "palette   =  own.hex\n");
       },
       1,
       0},
      {"that palette edited", {}, [](const fs::path& dir) { renew(dir / "gfx/own.hex"); }, 1, 0},
      {"options file removed again",
       {},
       [](const fs::path& dir) { fs::remove(dir / "gfx/hero.png.tarn"); },
       1,
       0},
  };
  const RunResult first = make();
  ASSERT_EQ(first.status, 0) << first.err;
  ASSERT_EQ(linesWith(first.out, " gfx "), 1) << first.out;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult built = changeThenBuild(c.change, c.args, c.gfx + c.pack != 0);
    EXPECT_EQ(linesWith(built.out, " gfx "), c.gfx) << built.out;
    EXPECT_EQ(linesWith(built.out, " pack "), c.pack) << built.out;
  }
  // The options reached tarn: the last build had none but the options file's.
  EXPECT_NE(test::readText(dir_ / "tarn_assets/gfx/hero.h").find("lz77-vram"), std::string::npos);
}

// An asset's own options file wins over the option variables, which reach
// every other asset of their kind; the command line still names only the
// output.
TEST_F(tarnMk, OwnOptionsFileBeatsOptionVariables) {
  fs::create_directories(dir_ / "gfx");
  test::writeFile(dir_ / "gfx/hero.png", picture(0xF08000FFu));
  test::writeFile(dir_ / "gfx/sky.png", picture(0x2040F0FFu));
  test::writeText(dir_ / "gfx/hero.png.tarn", "compress = rle\n");
  test::writeFile(dir_ / "level.bin", test::randomBytes(40, 1));
  test::writeFile(dir_ / "intro.bin", test::randomBytes(40, 2));
  test::writeText(dir_ / "level.bin.tarn", "# its own\ncompress = huff8\n");
  makefile(
      "TARN_GRAPHICS := gfx/hero.png gfx/sky.png\nTARN_DATA := level.bin intro.bin\n"
      "TARN_GFX_OPTIONS := -z lz77 --parse greedy\nTARN_PACK_OPTIONS := --compress diff8\n",
      "all: $(TARN_SOURCES) $(TARN_HEADER)\n");
  const RunResult built = make();
  ASSERT_EQ(built.status, 0) << built.err;
  struct Expected {
    const char* header;
    const char* macro;
    const char* value;
  };
  const std::vector<Expected> expected = {
      {"gfx/hero.h", "HERO_TILES_CHAIN", "\"rle\""},
      {"gfx/sky.h", "SKY_TILES_CHAIN", "\"lz77-vram\""},
      {"level.h", "LEVEL_DATA_CHAIN", "\"huff8\""},
      {"intro.h", "INTRO_DATA_CHAIN", "\"diff8\""},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.header);
    const std::string text = test::readText(dir_ / "tarn_assets" / e.header);
    EXPECT_NE(text.find(std::string("#define ") + e.macro + " " + e.value + "\n"),
              std::string::npos)
        << text;
  }
  // The variables' options went through the options file, not the command line.
  EXPECT_EQ(built.out.find("-z lz77"), std::string::npos) << built.out;
  EXPECT_EQ(built.out.find("diff8"), std::string::npos) << built.out;
}

// A bad word in an option variable stops make before any conversion, once,
// naming the variable and what tarn says of it.
TEST_F(tarnMk, BadOptionVariableIsRefusedOnce) {
  test::writeFile(dir_ / "hero.png", picture(0xF08000FFu));
  test::writeFile(dir_ / "level.bin", test::randomBytes(40, 1));
  struct Case {
    const char* variables;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"TARN_GFX_OPTIONS := -z lz78\n",
       "tarn.mk: TARN_GFX_OPTIONS (-z lz78) is refused: tarn gfx: --compress: bad value 'lz78' "
       "for compress"},
      {"TARN_PACK_OPTIONS := --compress rle --bogus\n",
       "tarn.mk: TARN_PACK_OPTIONS (--compress rle --bogus) is refused: The following argument "
       "was not expected: --bogus"},
      {"TARN_GFX_OPTIONS := --palette-banks 40\n",
       "tarn.mk: TARN_GFX_OPTIONS (--palette-banks 40) is refused: tarn gfx: --palette-banks: "
       "bad value '40'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variables);
    fs::remove_all(dir_ / "tarn_assets");
    makefile(std::string("TARN_GRAPHICS := hero.png\nTARN_DATA := level.bin\n") + c.variables,
             "all: $(TARN_SOURCES)\n");
    const RunResult refused = make();
    EXPECT_NE(refused.status, 0);
    EXPECT_NE(refused.err.find(c.message), std::string::npos) << refused.err;
    EXPECT_EQ(linesWith(refused.err, "is refused"), 1) << refused.err;
    EXPECT_EQ(refused.out.find(" gfx "), std::string::npos) << refused.out;
    EXPECT_FALSE(fs::exists(dir_ / "tarn_assets/hero.c"));
    EXPECT_FALSE(fs::exists(dir_ / "tarn_assets/level.c"));
  }
}

// Animation files, listed or found in the folder, are converted by tarn gfx
// like any picture; where this tarn cannot read them yet, the rules are
// there all the same.
TEST_F(tarnMk, AnimationFilesAreConverted) {
  fs::create_directories(dir_ / "gfx");
  test::AseFile ase;
  ase.layers.push_back({"body"});
  ase.frames.push_back({100, {test::imageCel(0, 0, 0, 8, 8, test::Bytes(8 * 8 * 4, 0xFF))}});
  test::writeFile(dir_ / "gfx/walk.aseprite", test::makeAseprite(ase));
  test::writeFile(dir_ / "title.ase", test::makeAseprite(ase));
  makefile("TARN_GRAPHICS_DIR := gfx\nTARN_GRAPHICS := title.ase\n",
           "all: $(TARN_SOURCES) $(TARN_HEADER)\n");
  const RunResult planned = make({"-n"});
  ASSERT_EQ(planned.status, 0) << planned.err;
  for (const char* source :
       {" -o tarn_assets/gfx/walk gfx/walk.aseprite\n", " -o tarn_assets/title title.ase\n"}) {
    SCOPED_TRACE(source);
    EXPECT_NE(planned.out.find(source), std::string::npos) << planned.out;
  }
  const bool readable =
      test::runTool(tarn_.string(), {"gfx", "-o", "probe", "title.ase"}, dir_.path()).status == 0;
  // -k: where the conversions fail, each still runs.
  const RunResult built = make({"-k"});
  EXPECT_EQ(linesWith(built.out, " gfx "), 2) << built.out;
  if (readable) {
    ASSERT_EQ(built.status, 0) << built.err;
    EXPECT_NE(test::readText(dir_ / "tarn_assets/gfx/walk.h").find("WALK_TILE_COUNT"),
              std::string::npos);
  }
}

// A conversion whose header text is unchanged recompiles no includer, and
// one that changes it recompiles them in the same run; either way the next
// `make -q` holds.
TEST_F(tarnMk, IncludersRecompileOnlyForAChangedHeader) {
  if (test::findProgram("cc").empty()) GTEST_SKIP() << "no cc on PATH";
  std::vector<uint32_t> wide;
  for (int i = 0; i < 128; ++i) wide.push_back(i % 5 == 0 ? 0x000000FFu : 0x10A0F0FFu);
  test::writeFile(dir_ / "hero.png", picture(0xF08000FFu));
  test::writeText(dir_ / "main.c",
                  "#include \"assets.h\"\nint main(void) { return HERO_TILE_COUNT == 0; }\n");
  test::writeText(dir_ / "other.c",
                  "#include \"hero.h\"\nint other(void) { return HERO_TILE_COUNT; }\n");
  makefile("TARN_GRAPHICS := hero.png\n",
           "CFLAGS += -I$(TARN_DIR)\ngame: main.o other.o $(TARN_OBJECTS)\n\t$(CC) -o $@ $^\n"
           "main.o: main.c $(TARN_HEADER)\nother.o: other.c $(TARN_DIR)/hero.h\n");
  const RunResult first = make();
  ASSERT_EQ(first.status, 0) << first.out << first.err;

  struct Case {
    const char* name;
    Bytes picture;
    bool headerChanges;
  };
  const std::vector<Case> cases = {
      {"other colours, same header", picture(0x2040F0FFu), false},
      {"two tiles", test::makeRgbaPng(16, 8, wide), true},
      {"same again", test::makeRgbaPng(16, 8, wide), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ageAll(dir_.path());
    const auto aged = fs::last_write_time(dir_ / "main.o");
    const std::string before = test::readText(dir_ / "tarn_assets/hero.h");
    test::writeFile(dir_ / "hero.png", c.picture);
    const RunResult built = make();
    ASSERT_EQ(built.status, 0) << built.out << built.err;
    EXPECT_EQ(linesWith(built.out, " gfx "), 1) << built.out;
    EXPECT_EQ(test::readText(dir_ / "tarn_assets/hero.h") != before, c.headerChanges);
    for (const char* object : {"main.o", "other.o"}) {
      SCOPED_TRACE(object);
      EXPECT_EQ(fs::last_write_time(dir_ / object) != aged, c.headerChanges) << built.out;
    }
    EXPECT_EQ(make({"-q"}).status, 0) << "still out of date after the build";
    const RunResult again = make();
    EXPECT_EQ(linesWith(again.out, " gfx "), 0) << again.out;
  }
}

// Every picture below the graphics folder and every data file below the data
// folder, named after its path there; new files are converted and removed
// ones left out at the next run.
TEST_F(tarnMk, FoldersGiveEveryFileNamedByItsPath) {
  fs::create_directories(dir_ / "gfx/enemies");
  fs::create_directories(dir_ / "gfx/.cache");
  fs::create_directories(dir_ / "data/levels");
  test::writeFile(dir_ / "gfx/enemies/bat.png", picture(0x2040F0FFu));
  test::writeFile(dir_ / "gfx/1level.png", picture(0x20F040FFu));
  test::writeFile(dir_ / "gfx/hero-run.png", picture(0xF04020FFu));
  test::writeText(dir_ / "gfx/hero-run.json", sheetData(100));
  test::writeText(dir_ / "gfx/enemies/bat.png.tarn", "compress = rle\n");
  test::writeText(dir_ / "gfx/notes.txt", "not a picture\n");
  test::writeFile(dir_ / "gfx/.hidden.png", picture(0xFFFFFFFFu));
  test::writeFile(dir_ / "gfx/.cache/old.png", picture(0xFFFFFFFFu));
  test::writeFile(dir_ / "data/levels/one.bin", test::randomBytes(30, 2));
  test::writeFile(dir_ / "data/_intro.txt", test::bytesOf("hello"));
  test::writeText(dir_ / "data/levels/one.bin.tarn", "compress = lz77\n");
  test::writeFile(dir_ / "data/walk.png", picture(0x2040F0FFu));
  test::writeFile(dir_ / "data/walk.json", test::bytesOf("{\"frames\": []}"));
  test::writeFile(dir_ / "data/table.json", test::bytesOf("[1, 2]"));
  test::writeFile(dir_ / "data/.keep", {});
  makefile("TARN_GRAPHICS_DIR := gfx/\nTARN_DATA_DIR := data\n",
           std::string("all: $(TARN_SOURCES) $(TARN_HEADER)\n") + kShowRule);

  const RunResult built = make();
  ASSERT_EQ(built.status, 0) << built.err;
  // Each asset: its generated file, and an array the name must give.
  struct Expected {
    const char* file;
    const char* symbol;
  };
  const std::vector<Expected> assets = {
      {"gfx/enemies/bat.c", "enemies_bat_tiles"},
      {"gfx/1level.c", "asset_1level_tiles"},
      {"gfx/hero-run.c", "hero_run_tiles"},
      {"data/levels/one.c", "levels_one["},
      {"data/_intro.c", "asset__intro["},
      {"data/walk.c", "walk["},
      {"data/table.c", "table["},
  };
  for (const Expected& asset : assets) {
    SCOPED_TRACE(asset.file);
    const std::string text = test::readText(dir_ / "tarn_assets" / asset.file);
    EXPECT_NE(text.find(asset.symbol), std::string::npos) << text;
  }
  const std::set<std::string> objects = {
      "tarn_assets/gfx/enemies/bat.o", "tarn_assets/gfx/1level.o",  "tarn_assets/gfx/hero-run.o",
      "tarn_assets/data/levels/one.o", "tarn_assets/data/_intro.o", "tarn_assets/data/walk.o",
      "tarn_assets/data/table.o"};
  EXPECT_EQ(words(show("TARN_OBJECTS")), objects);
  // The options files were used.
  EXPECT_NE(test::readText(dir_ / "tarn_assets/gfx/enemies/bat.h").find("\"rle\""),
            std::string::npos);
  EXPECT_NE(test::readText(dir_ / "tarn_assets/data/levels/one.h").find("\"lz77\""),
            std::string::npos);
  EXPECT_EQ(make({"-q"}).status, 0);

  // A new picture is converted alone and joins the header; a removed one
  // leaves the lists and the header.
  test::writeFile(dir_ / "gfx/enemies/rat.png", picture(0x808080FFu));
  fs::remove(dir_ / "gfx/1level.png");
  const RunResult again = make();
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(linesWith(again.out, " gfx "), 1) << again.out;
  EXPECT_NE(again.out.find("enemies_rat"), std::string::npos) << again.out;
  const std::string header = test::readText(dir_ / "tarn_assets/assets.h");
  EXPECT_NE(header.find("#include \"gfx/enemies/rat.h\"\n"), std::string::npos) << header;
  EXPECT_EQ(header.find("1level"), std::string::npos) << header;
  std::set<std::string> now = objects;
  now.erase("tarn_assets/gfx/1level.o");
  now.insert("tarn_assets/gfx/enemies/rat.o");
  EXPECT_EQ(words(show("TARN_OBJECTS")), now);
  EXPECT_EQ(make({"-q"}).status, 0);
  // The removed picture's files are gone, so that a source including its
  // header fails; the others' stay, and so does what else the folder holds.
  for (const char* gone : {"1level.c", "1level.h", "1level.stamp", "1level.command"}) {
    EXPECT_FALSE(fs::exists(dir_ / "tarn_assets/gfx" / gone)) << gone;
  }
  EXPECT_TRUE(fs::exists(dir_ / "tarn_assets/gfx/enemies/rat.h"));
  EXPECT_TRUE(fs::exists(dir_ / "tarn_assets/gfx/enemies/bat.h"));
}

// Two assets that would define one symbol are refused before anything runs,
// naming both files; so is a source that is not there, as such.
TEST_F(tarnMk, RefusesCollisionsAndMissingSources) {
  fs::create_directories(dir_ / "gfx/enemies");
  fs::create_directories(dir_ / "data");
  test::writeFile(dir_ / "gfx/enemies/bat.png", picture(0x2040F0FFu));
  test::writeFile(dir_ / "gfx/enemies_bat.png", picture(0x2040F0FFu));
  test::writeFile(dir_ / "gfx/hero.png", picture(0x2040F0FFu));
  test::writeFile(dir_ / "data/hero.bin", test::randomBytes(8, 3));
  test::writeFile(dir_ / "data/hero_tiles.bin", test::randomBytes(8, 3));
  test::writeFile(dir_ / "data/hero.txt", test::randomBytes(8, 3));
  struct Case {
    const char* variables;
    const char* message;  // expected on standard error
  };
  const std::vector<Case> cases = {
      {"TARN_GRAPHICS_DIR := gfx\n",
       "tarn.mk: gfx/enemies/bat.png and gfx/enemies_bat.png would define the same symbols"},
      {"TARN_GRAPHICS := gfx/hero.png\nTARN_DATA := data/hero.bin\n",
       "tarn.mk: gfx/hero.png and data/hero.bin would define the same symbols (hero)"},
      {"TARN_GRAPHICS := gfx/hero.png\nTARN_DATA := data/hero_tiles.bin\n",
       "tarn.mk: gfx/hero.png and data/hero_tiles.bin would define the same symbols (hero_tiles)"},
      {"TARN_DATA := data/hero.bin data/hero.txt\n",
       "tarn.mk: data/hero.bin and data/hero.txt would define the same symbols (hero)"},
      {"TARN_GRAPHICS := gfx/enemies/bat.png\nTARN_GRAPHICS_DIR := gfx/enemies\n",
       "tarn.mk: gfx/enemies/bat.png is given twice"},
      {"TARN_GRAPHICS := gfx/hero.png\nTARN_DATA := data/hero.png\n",
       "tarn.mk: gfx/hero.png and data/hero.png would define the same symbols (hero)"},
      {"TARN_DATA := data/hero.bin data/missing.txt\n",
       "tarn.mk: source file data/missing.txt not found\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variables);
    makefile(c.variables, "all: $(TARN_SOURCES)\n");
    const RunResult refused = make();
    EXPECT_NE(refused.status, 0);
    EXPECT_NE(refused.err.find(c.message), std::string::npos) << refused.err;
    EXPECT_EQ(refused.err.find("No rule to make target"), std::string::npos) << refused.err;
  }
}

// The header of all assets, at its default place or elsewhere, compiles in
// a program that uses every asset through it.
TEST_F(tarnMk, HeaderOfAllAssetsCompiles) {
  const fs::path cc = test::findProgram("cc");
  if (cc.empty()) GTEST_SKIP() << "no cc on PATH";
  fs::create_directories(dir_ / "gfx/enemies");
  test::writeFile(dir_ / "gfx/enemies/bat.png", picture(0x2040F0FFu));
  test::writeFile(dir_ / "level.bin", test::randomBytes(64, 4));
  test::writeText(dir_ / "main.c",
                  "#include <stdio.h>\n#include HEADER\n"
                  "int main(void) {\n"
                  "  printf(\"%d %d %s %d %d\\n\", ENEMIES_BAT_TILE_COUNT, LEVEL_DATA_DECODED_SIZE,"
                  " LEVEL_DATA_CHAIN, LEVEL_DATA_FORMAT, level[0]);\n"
                  "  const volatile uint8_t* tiles = enemies_bat_tiles;\n"
                  "  (void)tiles[0];\n  return 0;\n}\n");
  struct Case {
    const char* header;  // TARN_HEADER, or empty for the default
    const char* include;
  };
  const std::vector<Case> cases = {{"", "\"assets.h\""}, {"include/all.h", "\"all.h\""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.include);
    fs::remove_all(dir_ / "tarn_assets");
    const std::string header = *c.header ? std::string("TARN_HEADER := ") + c.header + "\n" : "";
    makefile(
        "TARN_GRAPHICS_DIR := gfx\nTARN_DATA := level.bin\nTARN_PACK_OPTIONS := -z rle\n" + header,
        std::string("CFLAGS += -Wall -Werror -I$(TARN_DIR) -Iinclude '-DHEADER=") + c.include +
            "'\ngame: main.o $(TARN_OBJECTS)\n\t$(CC) -o $@ $^\n"
            "main.o: main.c $(TARN_HEADER)\n");
    fs::remove(dir_ / "main.o");
    const RunResult built = make();
    ASSERT_EQ(built.status, 0) << built.out << built.err;
    const RunResult game = test::runTool((dir_ / "game").string(), {}, dir_.path());
    EXPECT_EQ(game.status, 0);
    // The block starts with its type byte, run-length's 0x30.
    EXPECT_EQ(game.out, "1 64 rle 48 48\n");
  }
}

// The complete Makefile that the README and the fragment's opening comment
// show, run as written but for the places of tarn and the fragment.
TEST_F(tarnMk, DocumentedMakefileBuilds) {
  if (test::findProgram("cc").empty()) GTEST_SKIP() << "no cc on PATH";
  const std::string readme = test::readText(fs::path(TARN_SOURCE_DIR) / "README.md");
  const size_t block = readme.find("```make\n");
  ASSERT_NE(block, std::string::npos);
  const std::string fromReadme =
      readme.substr(block + 8, readme.find("```\n", block + 8) - block - 8);
  // The comment's lines after "A complete Makefile:", without their "#   ".
  std::string fromComment;
  std::istringstream comment(test::readText(fragment()));
  bool inside = false;
  for (std::string line; std::getline(comment, line);) {
    if (!inside) {
      inside = line.ends_with("A complete Makefile:");
    } else if (line.starts_with("#   ")) {
      fromComment += line.substr(4) + "\n";
    } else if (line == "#") {
      fromComment += "\n";
    } else {
      break;
    }
  }
  fs::create_directories(dir_ / "gfx/enemies");
  fs::create_directories(dir_ / "title");
  fs::create_directories(dir_ / "data");
  test::writeFile(dir_ / "gfx/enemies/bat.png", picture(0x2040F0FFu));
  test::writeFile(dir_ / "title/logo.png", picture(0xF0F0F0FFu));
  test::writeFile(dir_ / "data/speeds.bin", test::randomBytes(20, 6));
  test::writeText(dir_ / "main.c",
                  "#include <stdio.h>\n#include \"assets.h\"\n"
                  "int main(void) {\n"
                  "  printf(\"%s %s %s\\n\", ENEMIES_BAT_TILES_CHAIN, LOGO_TILES_CHAIN,"
                  " SPEEDS_DATA_CHAIN);\n"
                  "  return speeds[0] != SPEEDS_DATA_FORMAT;\n}\n");
  for (const auto& [name, text] : {std::pair{"README", fromReadme}, {"tarn.mk", fromComment}}) {
    SCOPED_TRACE(name);
    std::string makefile;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with("TARN := ")) line = "TARN := " + tarn_.string();
      if (line.starts_with("include ")) line = "include " + fragment();
      makefile += line + "\n";
    }
    ASSERT_NE(makefile.find("game:"), std::string::npos) << makefile;
    test::writeText(dir_ / "Makefile", makefile);
    fs::remove_all(dir_ / "tarn_assets");
    fs::remove(dir_ / "main.o");
    const RunResult built = make();
    ASSERT_EQ(built.status, 0) << makefile << built.out << built.err;
    const RunResult game = test::runTool((dir_ / "game").string(), {}, dir_.path());
    EXPECT_EQ(game.status, 0);
    EXPECT_EQ(game.out, "lz77-vram lz77-vram lz77\n");
    EXPECT_EQ(make({"-q"}).status, 0);
  }
}

// A picture of 8x8 pixels whose left half is `left` and right half `right`.
Bytes halves(uint32_t left, uint32_t right) {
  std::vector<uint32_t> rgba;
  for (int i = 0; i < 64; ++i) rgba.push_back(i % 8 < 4 ? left : right);
  return test::makeRgbaPng(8, 8, rgba);
}

// Whether this tarn's gfx lists `option` in its help.
bool gfxHas(const std::string& option) {
  const RunResult help = test::runTool(TARN_PATH, {"gfx", "--help"}, fs::current_path());
  return help.out.find(option + " ") != std::string::npos;
}

const char* const kGroupMakefile =
    "TARN_GROUPS := sprites\nTARN_GROUP_sprites ?= gfx/a.png gfx/b.png\n"
    "TARN_GROUP_OPTIONS_sprites ?= -m map --shared --map-layout flat\n";

// A group's pictures go to one conversion; each change reconverts the group
// once and `make -q` holds again afterwards. Of the pictures' own options
// files only the first one's counts, as tarn reads that one alone.
TEST_F(tarnMk, GroupReconvertsOnceForWhatConcernsIt) {
  fs::create_directories(dir_ / "gfx");
  test::writeFile(dir_ / "gfx/a.png", picture(0xF08000FFu));
  test::writeFile(dir_ / "gfx/b.png", halves(0x2040F0FFu, 0x20F040FFu));
  test::writeFile(dir_ / "gfx/c.png", picture(0x808080FFu));
  test::writeFile(dir_ / "hero.png", picture(0x2040F0FFu));
  makefile(std::string(kGroupMakefile) + "TARN_GRAPHICS := hero.png\n",
           "all: $(TARN_SOURCES) $(TARN_HEADER)\n");
  const RunResult first = make();
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(linesWith(first.out, " gfx "), 2) << first.out;
  const std::string header = test::readText(dir_ / "tarn_assets/sprites.h");
  for (const char* symbol : {"sprites_tiles[", "sprites_palette[", "sprites_a_map[",
                             "sprites_b_map[", "#define SPRITES_MAP_LAYOUT \"flat\""}) {
    EXPECT_NE(header.find(symbol), std::string::npos) << symbol << "\n" << header;
  }
  EXPECT_NE(test::readText(dir_ / "tarn_assets/assets.h").find("#include \"sprites.h\""),
            std::string::npos);

  struct Case {
    const char* name;
    std::vector<std::string> args;
    void (*change)(const fs::path& dir);
    int conversions;  // of the group; the single picture hero.png never converts
  };
  const auto none = [](const fs::path&) {};
  const std::vector<Case> cases = {
      {"nothing changed", {}, none, 0},
      {"pixel edit in the second picture",
       {},
       [](const fs::path& dir) {
         test::writeFile(dir / "gfx/b.png", halves(0x2040F0FFu, 0xF0F0F0FFu));
       },
       1},
      {"group options",
       {"TARN_GROUP_OPTIONS_sprites=-m map --shared --map-layout flat -z rle"},
       none,
       1},
      {"group options back", {}, none, 1},
      {"a picture more", {"TARN_GROUP_sprites=gfx/a.png gfx/b.png gfx/c.png"}, none, 1},
      {"the picture gone again", {}, none, 1},
      {"first picture's options file created",
       {},
       [](const fs::path& dir) { test::writeText(dir / "gfx/a.png.tarn", "compress = rle\n"); },
       1},
      {"first picture's options file edited",
       {},
       [](const fs::path& dir) { renew(dir / "gfx/a.png.tarn"); },
       1},
      {"second picture's options file, which tarn does not read",
       {},
       [](const fs::path& dir) { test::writeText(dir / "gfx/b.png.tarn", "compress = none\n"); },
       0},
      {"first picture's options file removed",
       {},
       [](const fs::path& dir) { fs::remove(dir / "gfx/a.png.tarn"); },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult built = changeThenBuild(c.change, c.args, c.conversions != 0);
    EXPECT_EQ(linesWith(built.out, " -n sprites "), c.conversions) << built.out;
    EXPECT_EQ(linesWith(built.out, " gfx "), c.conversions) << built.out;
    if (c.args.size() == 1 && c.args[0].find("c.png") != std::string::npos) {
      EXPECT_NE(test::readText(dir_ / "tarn_assets/sprites.h").find("sprites_c_map["),
                std::string::npos);
    }
  }
}

// make reads a file with its final newline or without it, depending on the
// state of its expansion buffer; a command record must be found kept either
// way, or each re-read after a conversion rewrites it and make restarts
// without end. Makefiles of many lengths before the include give many such
// states: after an edit every build converts once and ends.
TEST_F(tarnMk, CommandRecordKeptWhateverMakeReadBefore) {
  const fs::path timeout = test::findProgram("timeout");
  if (timeout.empty()) GTEST_SKIP() << "no timeout on PATH";
  fs::create_directories(dir_ / "gfx");
  test::writeFile(dir_ / "gfx/a.png", picture(0xF08000FFu));
  test::writeFile(dir_ / "gfx/b.png", halves(0x2040F0FFu, 0x20F040FFu));
  test::writeFile(dir_ / "gfx/c.png", picture(0x808080FFu));
  test::writeFile(dir_ / "hero.png", picture(0x2040F0FFu));
  for (int pad = 0; pad <= 240; pad += 3) {
    SCOPED_TRACE("padding " + std::to_string(pad));
    makefile(
        "PAD := " + std::string(pad, 'p') + "\n" + kGroupMakefile + "TARN_GRAPHICS := hero.png\n",
        "all: $(TARN_SOURCES) $(TARN_HEADER)\n");
    renew(dir_ / "gfx/a.png");
    const RunResult built = test::runTool(
        timeout.string(),
        {"30", make_.string(), "TARN_GROUP_sprites=gfx/a.png gfx/b.png gfx/c.png"}, dir_.path());
    ASSERT_EQ(built.status, 0) << built.out << built.err;
    EXPECT_EQ(linesWith(built.out, " -n sprites "), 1) << built.out;
  }
}

// Builds a program whose main.c returns `uses`, an expression over the
// symbols of the group of three pictures converted with `options`, through
// the header of all assets; the group converts once.
class tarnMkGroup : public tarnMk {
 protected:
  void buildGroupProgram(const std::string& options, const std::string& uses) {
    if (test::findProgram("cc").empty()) GTEST_SKIP() << "no cc on PATH";
    fs::create_directories(dir_ / "gfx");
    test::writeFile(dir_ / "gfx/a.png", picture(0xF08000FFu));
    test::writeFile(dir_ / "gfx/b.png", halves(0x2040F0FFu, 0x20F040FFu));
    test::writeFile(dir_ / "gfx/c.png", halves(0x2040F0FFu, 0xF08000FFu));
    test::writeText(dir_ / "main.c",
                    "#include \"assets.h\"\nint main(void) {\n  return (" + uses + ") < 0;\n}\n");
    makefile(
        "TARN_GROUPS := sprites\nTARN_GROUP_sprites := gfx/a.png gfx/b.png gfx/c.png\n"
        "TARN_GROUP_OPTIONS_sprites := " +
            options + "\n",
        "CFLAGS += -Wall -Werror -I$(TARN_DIR)\ngame: main.o $(TARN_OBJECTS)\n"
        "\t$(CC) -o $@ $^\nmain.o: main.c $(TARN_HEADER)\n");
    const RunResult built = make();
    ASSERT_EQ(built.status, 0) << built.out << built.err;
    EXPECT_EQ(linesWith(built.out, " gfx "), 1) << built.out;
    EXPECT_EQ(test::runTool((dir_ / "game").string(), {}, dir_.path()).status, 0);
    EXPECT_EQ(make({"-q"}).status, 0);
  }
};

// Maps sharing one tile set and palette, each with its own map.
TEST_F(tarnMkGroup, SharedMapsCompile) {
  buildGroupProgram("-m map --shared --map-layout flat",
                    "SPRITES_TILE_COUNT + sprites_tiles[0] + sprites_a_map[0] + sprites_c_map[0]");
}

// Sprites sharing one palette, each with its own tiles, once this tarn has
// --shared-palette.
TEST_F(tarnMkGroup, SharedPaletteSpritesCompile) {
  if (!gfxHas("--shared-palette")) GTEST_SKIP() << "tarn gfx has no --shared-palette yet";
  buildGroupProgram(
      "-m sprite --shared-palette",
      "sprites_palette[0] + sprites_a_tiles[0] + sprites_b_tiles[0] + sprites_c_tiles[0]");
}

// A group whose symbols another asset or group would define, a name that
// cannot name arrays, two pictures of one name, an empty list, a missing
// picture and bad group options are refused before anything converts.
TEST_F(tarnMk, GroupRefusals) {
  fs::create_directories(dir_ / "gfx");
  fs::create_directories(dir_ / "other");
  for (const char* file : {"gfx/a.png", "gfx/b.png", "other/a.png", "sprites_a.png", "sprites.png"})
    test::writeFile(dir_ / file, picture(0x2040F0FFu));
  struct Case {
    const char* variables;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"TARN_GROUPS := sprites\nTARN_GROUP_sprites := gfx/a.png\nTARN_GRAPHICS := sprites_a.png\n",
       "tarn.mk: sprites_a.png and group sprites would define the same symbols (sprites_a)"},
      {"TARN_GROUPS := sprites\nTARN_GROUP_sprites := gfx/a.png\nTARN_GRAPHICS := sprites.png\n",
       "tarn.mk: group sprites and sprites.png would write the same files"},
      {"TARN_GROUPS := sprites sprites_b\nTARN_GROUP_sprites := gfx/b.png\n"
       "TARN_GROUP_sprites_b := gfx/a.png\n",
       "tarn.mk: group sprites and group sprites_b would define the same symbols (sprites_b)"},
      {"TARN_GROUPS := 2d\nTARN_GROUP_2d := gfx/a.png\n",
       "tarn.mk: TARN_GROUPS: \"2d\" cannot name C arrays"},
      {"TARN_GROUPS := sprites\nTARN_GROUP_sprites := gfx/a.png other/a.png\n",
       "tarn.mk: two pictures of the group sprites have the same name"},
      {"TARN_GROUPS := sprites\n", "tarn.mk: TARN_GROUP_sprites lists no picture"},
      {"TARN_GROUPS := sprites\nTARN_GROUP_sprites := gfx/a.png gfx/missing.png\n",
       "tarn.mk: source file gfx/missing.png of the group sprites not found\n"},
      {"TARN_GROUPS := sprites\nTARN_GROUP_sprites := gfx/a.png\n"
       "TARN_GROUP_OPTIONS_sprites := -z lz78\n",
       "tarn.mk: TARN_GROUP_OPTIONS_sprites (-z lz78) is refused: tarn gfx: --compress: bad "
       "value 'lz78'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variables);
    fs::remove_all(dir_ / "tarn_assets");
    makefile(c.variables, "all: $(TARN_SOURCES)\n");
    const RunResult refused = make();
    EXPECT_NE(refused.status, 0);
    EXPECT_NE(refused.err.find(c.message), std::string::npos) << refused.err;
    EXPECT_EQ(refused.out.find(" gfx "), std::string::npos) << refused.out;
  }
}

}  // namespace
}  // namespace tarn

#endif  // TARN_PATH
