// Reading the sprite editor's sheet data: the array and hash forms of
// "frames", durations, tags with every direction and both forms of repeat,
// and the refusals of broken or hostile text.

#include "graphics/sheet_data.h"

#include <gtest/gtest.h>

namespace tarn {
namespace {

// Members every frame of the editor's files carries beside the ones read.
const std::string kExtras =
    R"("rotated": false, "trimmed": false, "spriteSourceSize": {"x":0,"y":0,"w":16,"h":16},
       "sourceSize": {"w":16,"h":16})";

// Gives the text of one frame without a key or a comma; the caller adds those, which lets the
// array and the hash form share it.
std::string frameObject(int x, int y, int w, int h, int duration) {
  // The extras stand between the rectangle and the duration. Their "spriteSourceSize" has x, y, w
  // and h as well, with x 0 in every frame, so a reader that took the wrong rectangle would fail
  // on the frames at x 16 and 32.
  return R"({"frame": {"x":)" + std::to_string(x) + R"(,"y":)" + std::to_string(y) + R"(,"w":)" +
         std::to_string(w) + R"(,"h":)" + std::to_string(h) + "}, " + kExtras +
         R"(, "duration": )" + std::to_string(duration) + "}";
}

// A member to be spliced in after "frames", without braces of its own. The four tags cover the
// four directions, and "repeat" comes as text, as a number and not at all. Tags reach frame 2, so
// the text needs at least three frames or the tags are refused.
const std::string kMeta = R"("meta": {"app": "an editor", "version": "1.0", "image": "hero.png",
  "format": "RGBA8888", "size": {"w":48,"h":16}, "scale": "1",
  "frameTags": [
    {"name": "walk", "from": 0, "to": 2, "direction": "forward", "color": "#000000ff"},
    {"name": "back", "from": 1, "to": 2, "direction": "reverse", "repeat": "3"},
    {"name": "bob", "from": 0, "to": 1, "direction": "pingpong", "repeat": 2},
    {"name": "bob back", "from": 2, "to": 2, "direction": "pingpong_reverse"}
  ], "layers": [], "slices": []})";

// What both forms must yield, in file order. The names are empty because array frames have none.
// Each frame has its own x and duration, so a swapped pair would show.
const std::vector<SheetFrame> kFrames = {
    {"", 0, 0, 16, 16, 100}, {"", 16, 0, 16, 16, 250}, {"", 32, 0, 16, 16, 40}};

// The range ends are taken over from the text unchanged, and a repeat of 0 stands for a tag that
// gives none: "walk" and "bob back". The text "3" and the number 2 both arrive as numbers.
const std::vector<AnimationTag> kTags = {
    {"walk", 0, 2, AnimationDirection::forward, 0},
    {"back", 1, 2, AnimationDirection::reverse, 3},
    {"bob", 0, 1, AnimationDirection::pingPong, 2},
    {"bob back", 2, 2, AnimationDirection::pingPongReverse, 0}};

TEST(SheetData, ArrayAndHashForms) {
  const std::string array = R"({"frames": [)" + frameObject(0, 0, 16, 16, 100) + "," +
                            frameObject(16, 0, 16, 16, 250) + "," + frameObject(32, 0, 16, 16, 40) +
                            "], " + kMeta + "}";
  // Keys out of alphabetical order: the file's order is the frames' order.
  const std::string hash = R"({"frames": {"hero 2.ase": )" + frameObject(0, 0, 16, 16, 100) +
                           R"(, "hero 0.ase": )" + frameObject(16, 0, 16, 16, 250) +
                           R"(, "hero 1.ase": )" + frameObject(32, 0, 16, 16, 40) + "}, " + kMeta +
                           "}";
  for (const bool hashForm : {false, true}) {
    const SheetDataResult result = readSheetData(hashForm ? hash : array);
    // Stops here on a refusal, as the comparisons below only mean something for data that was
    // read.
    ASSERT_TRUE(result.ok) << result.reason;
    std::vector<SheetFrame> frames = kFrames;
    if (hashForm) {
      // Names are expected in the order written. A reader that sorted its keys would put "hero
      // 0.ase" first, with x 16 and 250 ms, and fail the comparison.
      frames[0].name = "hero 2.ase";
      frames[1].name = "hero 0.ase";
      frames[2].name = "hero 1.ase";
    }
    EXPECT_EQ(result.data.frames, frames) << hashForm;
    EXPECT_EQ(result.data.tags, kTags) << hashForm;
    EXPECT_EQ(result.data.image, "hero.png");
    // The size comes from "meta" and is that of the whole sheet: three frames of 16 side by side
    // make 48.
    EXPECT_EQ(result.data.width, 48u);
    EXPECT_EQ(result.data.height, 16u);
  }
}

TEST(SheetData, OptionalParts) {
  // No meta, no duration: one frame of the default 100 ms.
  const SheetDataResult result =
      readSheetData(R"({"frames": [{"frame": {"x":3,"y":4,"w":5,"h":6}}]})");
  ASSERT_TRUE(result.ok) << result.reason;
  // Four different numbers, so that mixed-up sides would show; the name stays empty and the
  // duration falls back to 100.
  EXPECT_EQ(result.data.frames, (std::vector<SheetFrame>{{"", 3, 4, 5, 6, 100}}));
  // A text without "meta" is still accepted and leaves tags and image empty.
  EXPECT_TRUE(result.data.tags.empty());
  EXPECT_EQ(result.data.image, "");
}

TEST(SheetData, Refusals) {
  // Opens the array with a good frame 0 and ends in a comma, so the frame a case adds is frame 1
  // and the case must close the array and the object itself. Cases that add a second good frame
  // have two frames, which is why a tag's "to" may be at most 1.
  const std::string one = R"({"frames": [{"frame": {"x":0,"y":0,"w":8,"h":8}}, )";
  struct Case {
    std::string name;
    std::string text;
    // A part of the expected message, looked up by substring, so it may stop before the range or
    // the list of allowed words.
    std::string reason;
  };
  // The first text is 12 bytes long and breaks off, so the error lies at byte 13, just past its
  // end. The deep one has 65 arrays inside an object, over the 64 levels allowed. The image text
  // starts with an escaped quote before its 100 brackets: a depth count that ended the string
  // there would refuse it for nesting, whereas the expected refusal of "size" shows that the
  // brackets were passed over.
  const Case cases[] = {
      {"not JSON", R"({"frames": [)", "not valid JSON (at byte 13)"},
      {"not an object", "[1, 2]", "is not a JSON object"},
      {"no frames", R"({"meta": {}})", "has no \"frames\""},
      {"frames of a wrong type", R"({"frames": 3})", "\"frames\" is neither an array nor"},
      {"empty frames", R"({"frames": []})", "\"frames\" is empty"},
      {"frame not an object", one + "7]}", "frame 1: not an object"},
      {"no rectangle", one + R"({"duration": 5}]})", "frame 1: no \"frame\" object"},
      {"missing side", one + R"({"frame": {"x":0,"y":0,"w":8}}]})",
       "frame 1: \"frame\" has no \"h\""},
      {"zero width", one + R"({"frame": {"x":0,"y":0,"w":0,"h":8}}]})",
       "frame 1: \"frame\" \"w\" is not a whole number from 1 to 2147483647"},
      {"negative x", one + R"({"frame": {"x":-1,"y":0,"w":8,"h":8}}]})",
       "frame 1: \"frame\" \"x\" is not a whole number"},
      {"fractional y", one + R"({"frame": {"x":0,"y":0.5,"w":8,"h":8}}]})",
       "frame 1: \"frame\" \"y\" is not a whole number"},
      {"text side", one + R"({"frame": {"x":0,"y":0,"w":"8","h":8}}]})",
       "frame 1: \"frame\" \"w\" is not a whole number"},
      {"duration too long", one + R"({"frame": {"x":0,"y":0,"w":8,"h":8}, "duration": 70000}]})",
       "frame 1: \"duration\" is not a whole number from 0 to 65535"},
      {"hash frame named", R"({"frames": {"a": {"frame": {"x":0,"y":0,"w":8,"h":8}}, "b": 1}})",
       "frame 1 (\"b\"): not an object"},
      {"meta not an object", one + R"({"frame": {"x":0,"y":0,"w":8,"h":8}}], "meta": 2})",
       "\"meta\" is not an object"},
      {"tags not an array",
       one + R"({"frame": {"x":0,"y":0,"w":8,"h":8}}], "meta": {"frameTags": {}}})",
       "\"frameTags\" is not an array"},
      {"tag without a name",
       one +
           R"({"frame": {"x":0,"y":0,"w":8,"h":8}}], "meta": {"frameTags": [{"from":0,"to":1}]}})",
       "tag 0: no \"name\" text"},
      {"tag past the frames",
       one +
           R"({"frame": {"x":0,"y":0,"w":8,"h":8}}], "meta": {"frameTags": [{"name":"run","from":0,"to":2}]}})",
       "tag 0 (\"run\"): \"to\" is not a whole number from 0 to 1 (the sheet has 2 frames)"},
      {"tag without from",
       one +
           R"({"frame": {"x":0,"y":0,"w":8,"h":8}}], "meta": {"frameTags": [{"name":"run","to":1}]}})",
       "tag 0 (\"run\"): has no \"from\""},
      {"tag backwards",
       one +
           R"({"frame": {"x":0,"y":0,"w":8,"h":8}}], "meta": {"frameTags": [{"name":"run","from":1,"to":0}]}})",
       "tag 0 (\"run\"): \"from\" is after \"to\""},
      {"tag direction",
       one +
           R"({"frame": {"x":0,"y":0,"w":8,"h":8}}], "meta": {"frameTags": [{"name":"run","from":0,"to":1,"direction":"sideways"}]}})",
       "tag 0 (\"run\"): \"direction\" is none of"},
      {"tag repeat text",
       one +
           R"({"frame": {"x":0,"y":0,"w":8,"h":8}}], "meta": {"frameTags": [{"name":"run","from":0,"to":1,"repeat":"2x"}]}})",
       "tag 0 (\"run\"): \"repeat\" is not a whole number"},
      {"tag repeat too large",
       one +
           R"({"frame": {"x":0,"y":0,"w":8,"h":8}}], "meta": {"frameTags": [{"name":"run","from":0,"to":1,"repeat":"65536"}]}})",
       "\"repeat\" is not a whole number from 0 to 65535"},
      {"deep nesting", R"({"frames": )" + std::string(65, '[') + std::string(65, ']') + "}",
       "nests deeper than 64 levels"},
      {"brackets in strings do not nest",
       R"({"frames": [{"frame": {"x":0,"y":0,"w":8,"h":8}}], "meta": {"image": "\")" +
           std::string(100, '[') + R"(", "size": 3}})",
       "\"meta\" \"size\" is not an object"},
      {"bad text encoding", "{\"frames\": [\"\xff\"]}", "not valid JSON"},
  };
  for (const Case& c : cases) {
    const SheetDataResult result = readSheetData(c.text);
    // Checks that do not stop the test, so one wrong case does not hide those after it.
    EXPECT_FALSE(result.ok) << c.name;
    EXPECT_NE(result.reason.find(c.reason), std::string::npos) << c.name << ": " << result.reason;
  }
}

TEST(SheetData, TextOverTheBoundIsRefusedUnread) {
  // One byte over the limit. Blanks alone are not valid JSON either, so a refusal by itself would
  // prove nothing about the bound.
  const std::string text(kMaxSheetDataBytes + 1, ' ');
  const SheetDataResult result = readSheetData(text);
  EXPECT_FALSE(result.ok);
  // The message is what tells the two refusals apart: it must name the limit of 16777216 bytes (16
  // * 1024 * 1024) and not a parse error.
  EXPECT_NE(result.reason.find("over the 16777216 read"), std::string::npos) << result.reason;
}

}  // namespace
}  // namespace tarn
