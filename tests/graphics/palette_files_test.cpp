// Palette files: every format read, refused when damaged (with the line or
// byte), and written then read back to the same 15-bit colours.

#include "graphics/palette_files.h"

#include <gtest/gtest.h>

#include "graphics/indexed_image.h"
#include "graphics/read_picture.h"
#include "support/bmp_writer.h"
#include "support/png_writer.h"

namespace tarn {
namespace {

using test::Bytes;
using test::bytesOf;

// Low byte first, whatever the host's byte order. The casts drop anything above 16 bits, so 0x0301
// becomes the bytes 01 03.
void putLe16(Bytes& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

// Two little-endian halves, low half first, which gives the four bytes in little-endian order.
void putLe32(Bytes& out, uint32_t value) {
  putLe16(out, value & 0xFFFF);
  putLe16(out, value >> 16);
}

// Appends the characters alone, with no length and no terminating zero, as four-letter RIFF tags
// need.
void putTag(Bytes& out, std::string_view tag) {
  out.insert(out.end(), tag.begin(), tag.end());
}

// How riffPal lays out its file. The defaults give a well-formed palette, so a test names just the
// field it wants to differ and the rest of the file stays valid.
struct RiffLayout {
  uint32_t version = 0x0300;
  // Because 0 means "use the real number", a stored count of 0 comes from passing no colours
  // instead.
  uint32_t count = 0;            ///< 0: the number of colours
  int32_t riffSizeDelta = 0;     ///< added to the true RIFF size
  bool chunkBeforeData = false;  ///< an odd-sized other chunk first, padded to even
  bool withData = true;
};

// The RIFF .pal form of `colours` (0xRRGGBB each).
Bytes riffPal(const std::vector<uint32_t>& colours, const RiffLayout& layout = {}) {
  // The form is built first because its size has to be written in front of it.
  Bytes body;
  putTag(body, "PAL ");
  if (layout.chunkBeforeData) {
    // The stated size is 3 but four bytes follow, the last being the pad byte. A reader that steps
    // by the stated size alone lands on that zero and misses the "data" tag after it.
    putTag(body, "note");
    putLe32(body, 3);
    body.insert(body.end(), {'a', 'b', 'c', 0});
  }
  // Without this chunk the file ends right after "PAL ", at byte 12, which is the offset the
  // refusal names.
  if (layout.withData) {
    putTag(body, "data");
    // Two bytes of version and two of count, then four per colour: one colour makes a chunk of 8
    // bytes.
    putLe32(body, static_cast<uint32_t>(4 + colours.size() * 4));
    putLe16(body, layout.version);
    // A stated count changes this field alone. The chunk size and the entries still follow
    // `colours`, so a count of 2 over one colour claims 12 bytes in a chunk of 8.
    putLe16(body, layout.count ? layout.count : static_cast<uint32_t>(colours.size()));
    for (const uint32_t c : colours)
      body.insert(body.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 0});
  }
  Bytes file;
  putTag(file, "RIFF");
  // The RIFF size leaves out the tag and the size field itself. With one colour the body has 4 + 8
  // + 8 = 20 bytes, so a delta of 1 states 21. The sum is signed so that a negative delta would
  // work too.
  putLe32(file, static_cast<uint32_t>(static_cast<int64_t>(body.size()) + layout.riffSizeDelta));
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

// An .act file: `colours` then black up to 256 entries, and the count and
// transparent index when `count` is given.
Bytes act(const std::vector<uint32_t>& colours, std::optional<uint32_t> count) {
  // 256 entries of three bytes. At most 256 colours may be passed, or the loop writes past the
  // end.
  Bytes file(768, 0);
  for (size_t i = 0; i < colours.size(); ++i) {
    file[i * 3] = uint8_t(colours[i] >> 16);
    file[i * 3 + 1] = uint8_t(colours[i] >> 8);
    file[i * 3 + 2] = uint8_t(colours[i]);
  }
  // The count is stored high byte first, unlike the RIFF fields: 257 becomes 01 01 and 3 becomes
  // 00 03. These four bytes turn 768 into 772.
  if (count) file.insert(file.end(), {uint8_t(*count >> 8), uint8_t(*count), 0xFF, 0xFF});
  return file;
}

// Packs each colour as 0xRRGGBB for comparison with the expected lists. Alpha has no place in that
// form, so it is checked here: a palette entry must come back opaque.
std::vector<uint32_t> rgbOf(const PaletteRead& read) {
  std::vector<uint32_t> out;
  for (const Rgba& c : read.colors) {
    EXPECT_EQ(c.alpha, 255);
    out.push_back(uint32_t{c.red} << 16 | uint32_t{c.green} << 8 | c.blue);
  }
  return out;
}

// Puts `end` after each part, the last one included, so the text closes with a line end. Cases
// that need a missing last line end write their text out by hand.
std::string lines(std::initializer_list<std::string_view> parts, std::string_view end = "\n") {
  std::string text;
  for (const std::string_view part : parts) (text += part) += end;
  return text;
}

// Entry i has i in all three channels, such as 0x020202 for 2. This holds up to a count of 256; a
// value of 256 would carry into the next channel.
std::vector<uint32_t> greys(uint32_t count) {
  std::vector<uint32_t> out;
  for (uint32_t i = 0; i < count; ++i) out.push_back(i * 0x010101);
  return out;
}

std::string hexLines(uint32_t count) {
  std::string text;
  for (uint32_t i = 0; i < count; ++i) {
    // Six digits, the line end and the terminating zero take 8 of these bytes.
    char line[16];
    std::snprintf(line, sizeof line, "%06X\n", i);
    text += line;
  }
  return text;
}

// A 2x1 BMP of 8 bits with a colour table of two entries.
Bytes indexedBmp() {
  test::BmpFixture bmp;
  bmp.width = 2;
  bmp.height = 1;
  bmp.palette = {{30, 20, 10}, {60, 50, 40}};  // blue, green, red
  bmp.colorsUsed = 2;
  // The pixels use entry 1 before entry 0. A reader that collected colours from the pixels would
  // return them in the reverse of the table's order, and the case would fail.
  bmp.rows = {Bytes{1, 0}};
  return test::makeBmp(bmp);
}

// One file and the colours it must give, as 0xRRGGBB in file order. The full 8-bit values are
// compared, so an entry such as 0x112233 must not be rounded to 15 bits.
struct ReadCase {
  const char* name;
  PaletteFormat format;
  Bytes file;
  std::vector<uint32_t> expected;
};

TEST(ReadPalette, EveryFormat) {
  const ReadCase cases[] = {
      {"text .pal, CR LF",
       PaletteFormat::pal,
       bytesOf(lines({"JASC-PAL", "0100", "3", "255 0 0", "0 128 0", "1 2 3"}, "\r\n")),
       {0xFF0000, 0x008000, 0x010203}},
      {"text .pal, byte order mark, blank lines, spaces, no last line end",
       PaletteFormat::pal,
       bytesOf("\xEF\xBB\xBFJASC-PAL\n0100\n 2 \n\n  10\t20  30 \n\n40 50 60"),
       {0x0A141E, 0x28323C}},
      {"RIFF .pal", PaletteFormat::pal, riffPal({0x112233, 0xFFFFFF}), {0x112233, 0xFFFFFF}},
      {"RIFF .pal behind another chunk of odd size",
       PaletteFormat::pal,
       riffPal({0xABCDEF}, {.chunkBeforeData = true}),
       {0xABCDEF}},
      {".gpl with name, columns, comments and entry names",
       PaletteFormat::gpl,
       bytesOf(lines({"GIMP Palette", "Name: level one", "Columns: 4", "# made by hand", "",
                      "  0   0   0\tBlack", "255 255 255\tWhite and bright", "  8  16  24"})),
       {0x000000, 0xFFFFFF, 0x081018}},
      {".hex with and without '#', either case, CR LF",
       PaletteFormat::hex,
       bytesOf("#ff0000\r\n00FF00\r\n\r\n#0000Ab\r\n"),
       {0xFF0000, 0x00FF00, 0x0000AB}},
      {".hex of 256 lines", PaletteFormat::hex, bytesOf(hexLines(256)),
       [] {
         // The same numbers that hexLines prints, so line i is expected as a blue of i.
         std::vector<uint32_t> v;
         for (uint32_t i = 0; i < 256; ++i) v.push_back(i);
         return v;
       }()},
      {".act of 768 bytes: 256 entries", PaletteFormat::act, act(greys(256), std::nullopt),
       greys(256)},
      {".act of 772 bytes: the count's entries",
       PaletteFormat::act,
       act({0x102030, 0x405060, 0x708090}, 3),
       {0x102030, 0x405060, 0x708090}},
      {"indexed PNG: its palette, unused entries too",
       PaletteFormat::picture,
       test::makePalettePng(2, 1, 8, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {2, 2}, {0}),
       {0x010203, 0x040506, 0x070809}},
      {"indexed BMP: its colour table", PaletteFormat::picture, indexedBmp(), {0x0A141E, 0x28323C}},
      {"true-colour PNG: distinct 15-bit colours in reading order, alpha 0 left out",
       PaletteFormat::picture,
       test::makeRgbaPng(3, 2,
                         {0xFF0000FF, 0x00FF0000, 0xF80000FF,  // F80000 converts like FF0000
                          0x0000FFFF, 0xFF0000FF, 0x00FF00FF}),
       {0xFF0000, 0x0000FF, 0x00FF00}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    const PaletteRead read = readPalette(c.format, c.file);
    // A failed read ends the whole test here, since nothing after it would have colours to
    // compare. The trace above names the case.
    ASSERT_TRUE(read.ok) << read.reason;
    EXPECT_EQ(rgbOf(read), c.expected);
    // The two lists run in parallel, and the sizes must agree before the loop indexes both.
    ASSERT_EQ(read.colors15.size(), read.colors.size());
    for (size_t i = 0; i < read.colors.size(); ++i)
      EXPECT_EQ(read.colors15[i], color15(read.colors[i]));
  }
}

// A file to refuse and the whole text of the refusal. The reason is compared in full, so rewording
// a message or counting lines differently fails the case.
struct DamagedCase {
  const char* name;
  PaletteFormat format;
  Bytes file;
  const char* reason;
};

TEST(ReadPalette, DamagedFilesAreRefusedWithTheLineOrByte) {
  std::string gpl257 = "GIMP Palette\n";
  for (int i = 0; i < 257; ++i) gpl257 += "1 2 3\n";
  const DamagedCase cases[] = {
      {"text .pal: unknown header", PaletteFormat::pal,
       bytesOf(lines({"PAL-TEXT", "0100", "1", "0 0 0"})), "line 1: unknown header \"PAL-TEXT\""},
      {"text .pal: empty", PaletteFormat::pal, {}, "line 1: the file is empty"},
      {"text .pal: unknown version", PaletteFormat::pal,
       bytesOf(lines({"JASC-PAL", "0200", "1", "0 0 0"})), "line 2: unknown version \"0200\""},
      {"text .pal: count of 257", PaletteFormat::pal,
       bytesOf(lines({"JASC-PAL", "0100", "257", "0 0 0"})),
       "line 3: the count \"257\" is not 1 to 256"},
      {"text .pal: count not a number", PaletteFormat::pal,
       bytesOf(lines({"JASC-PAL", "0100", "x3"})), "line 3: the count \"x3\" is not 1 to 256"},
      {"text .pal: a value of 256", PaletteFormat::pal,
       bytesOf(lines({"JASC-PAL", "0100", "2", "0 0 0", "1 256 3"})),
       "line 5: the value 256 is out of range 0 to 255"},
      {"text .pal: a negative value", PaletteFormat::pal,
       bytesOf(lines({"JASC-PAL", "0100", "1", "0 -1 0"})),
       "line 4: \"-1\" is not a value 0 to 255"},
      {"text .pal: two values", PaletteFormat::pal,
       bytesOf(lines({"JASC-PAL", "0100", "1", "0 0"})),
       "line 4: expected three values R G B, found 2"},
      {"text .pal: four values", PaletteFormat::pal,
       bytesOf(lines({"JASC-PAL", "0100", "1", "0 0 0 0"})),
       "line 4: expected three values R G B, found 4"},
      {"text .pal: fewer entries than counted", PaletteFormat::pal,
       bytesOf(lines({"JASC-PAL", "0100", "3", "0 0 0", "1 1 1"})),
       "line 6: the file ends after 2 of the 3 entries the count states"},
      {"text .pal: more entries than counted", PaletteFormat::pal,
       bytesOf(lines({"JASC-PAL", "0100", "1", "0 0 0", "", "1 1 1"})),
       "line 6: more entries than the count 1 on line 3"},
      {"RIFF .pal: size past the end", PaletteFormat::pal,
       riffPal({0x010203}, {.riffSizeDelta = 1}),
       "byte 4: the RIFF size 21 runs past the file's end"},
      {"RIFF .pal: not a palette form", PaletteFormat::pal,
       bytesOf(std::string_view("RIFF\x04\0\0\0WAVE", 12)),
       "byte 8: the RIFF form is not a palette"},
      {"RIFF .pal: no data chunk", PaletteFormat::pal, riffPal({}, {.withData = false}),
       "byte 12: the RIFF form has no data chunk"},
      {"RIFF .pal: unknown version", PaletteFormat::pal, riffPal({0x010203}, {.version = 0x0301}),
       "byte 20: unknown palette version 769"},
      {"RIFF .pal: count beyond the chunk", PaletteFormat::pal, riffPal({0x010203}, {.count = 2}),
       "byte 16: the data chunk of 8 bytes is too short for 2 entries"},
      {"RIFF .pal: count 0", PaletteFormat::pal, riffPal({}),
       "byte 22: the count 0 is not 1 to 256"},
      {".gpl: unknown header", PaletteFormat::gpl, bytesOf(lines({"Palette", "0 0 0"})),
       "line 1: unknown header \"Palette\""},
      {".gpl: a value of 300", PaletteFormat::gpl,
       bytesOf(lines({"GIMP Palette", "# c", "1 2 300 Name"})),
       "line 3: the value 300 is out of range 0 to 255"},
      {".gpl: a line that is no entry", PaletteFormat::gpl,
       bytesOf(lines({"GIMP Palette", "Colours: 4"})),
       "line 2: expected three values R G B, found 2"},
      {".gpl: 257 entries", PaletteFormat::gpl, bytesOf(gpl257), "line 258: more than 256 entries"},
      {".gpl: no entries", PaletteFormat::gpl, bytesOf(lines({"GIMP Palette", "Name: x"})),
       "line 2: no entries"},
      {".hex: five digits", PaletteFormat::hex, bytesOf("FF0000\nFF000\n"),
       "line 2: expected RRGGBB, found \"FF000\""},
      {".hex: not hexadecimal", PaletteFormat::hex, bytesOf("#GG0000\n"),
       "line 1: expected RRGGBB, found \"#GG0000\""},
      {".hex: 257 lines", PaletteFormat::hex, bytesOf(hexLines(257)),
       "line 257: more than 256 entries"},
      {".hex: empty", PaletteFormat::hex, bytesOf("\n\n"), "line 2: no entries"},
      {".act: 769 bytes", PaletteFormat::act, Bytes(769, 0),
       "an .act palette has 768 or 772 bytes; this one has 769"},
      {".act: count 0", PaletteFormat::act, act({}, 0), "byte 768: the count 0 is not 1 to 256"},
      {".act: count 257", PaletteFormat::act, act({}, 257),
       "byte 768: the count 257 is not 1 to 256"},
      {"picture: 257 colours", PaletteFormat::picture,
       test::makeRgbaPng(257, 1,
                         [] {
                           std::vector<uint32_t> v;
                           // Red takes the low five bits of i and green the rest, each shifted to
                           // the top five bits of its byte, so no two values of i meet after
                           // conversion to 15 bits. For example 33 gives red 8 and green 8, and
                           // 256 gives red 0 and green 64.
                           for (uint32_t i = 0; i < 257; ++i)
                             v.push_back((i & 31) << 27 | (i >> 5) << 19 | 0xFF);
                           return v;
                         }()),
       "the picture has more than 256 colours after conversion to 15 bits"},
      {"picture: no opaque pixel", PaletteFormat::picture, test::makeRgbaPng(1, 1, {0x12345600}),
       "the picture has no opaque pixel"},
      {"too large", PaletteFormat::hex, Bytes(kMaxPaletteFileBytes + 1, '\n'),
       "the file has 1048577 bytes; a palette file has at most 1048576"},
  };
  for (const DamagedCase& c : cases) {
    SCOPED_TRACE(c.name);
    const PaletteRead read = readPalette(c.format, c.file);
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.reason, c.reason);
    // A refusal must leave no partial palette, even where good entries came before the damaged
    // line.
    EXPECT_TRUE(read.colors.empty());
  }
}

// The text after the last dot decides: "a.pal.txt" is no palette, nor is a bare "pal" without a
// dot.
TEST(PaletteFormatOf, ByExtensionWhateverTheCase) {
  const std::pair<std::string_view, std::optional<PaletteFormat>> cases[] = {
      {"art/game.pal", PaletteFormat::pal},
      {"GAME.PAL", PaletteFormat::pal},
      {"a.gpl", PaletteFormat::gpl},
      {"a.Act", PaletteFormat::act},
      {"a.hex", PaletteFormat::hex},
      {"sheet.png", PaletteFormat::picture},
      {"sheet.BMP", PaletteFormat::picture},
      {"a.txt", std::nullopt},
      {"pal", std::nullopt},
      {"a.pal.txt", std::nullopt},
  };
  for (const auto& [name, format] : cases) EXPECT_EQ(paletteFormatOf(name), format) << name;
}

// `count` 15-bit colours spread over all three components.
std::vector<uint16_t> spread(size_t count) {
  std::vector<uint16_t> colours;
  for (size_t i = 0; i < count; ++i) {
    // The second term shifts the pattern after every 32 entries, where the multiplied red would
    // repeat: entry 32 is 0x1041 rather than 0x0C60. The mask keeps bit 15 clear, because
    // widenColor15 ignores that bit and it would not survive an export.
    colours.push_back(static_cast<uint16_t>((i * 0x1063 + (i >> 5) * 0x3E1) & 0x7FFF));
  }
  return colours;
}

TEST(WritePalette, ReadingTheExportGivesTheSameColours) {
  // The smallest palette, one entry more than a swatch row of 16, and the largest allowed.
  const std::vector<std::vector<uint16_t>> palettes = {{0x7FFF}, spread(17), spread(256)};
  // Each export name with the format that reads it back. The PNG swatch returns as a picture, and
  // its stored palette is read, so the padding pixels add no colours.
  const std::pair<const char*, PaletteFormat> exports[] = {{"gpl", PaletteFormat::gpl},
                                                           {"pal", PaletteFormat::pal},
                                                           {"act", PaletteFormat::act},
                                                           {"png", PaletteFormat::picture}};
  for (const auto& [name, readAs] : exports) {
    for (const std::vector<uint16_t>& colours : palettes) {
      SCOPED_TRACE(std::string(name) + " of " + std::to_string(colours.size()));
      const std::optional<PaletteExport> format = paletteExportNamed(name);
      ASSERT_TRUE(format);
      EXPECT_EQ(paletteExportSuffix(*format), std::string(".palette.") + name);
      // The line break in the name is deliberate. Copied as it is into a .gpl, it would leave
      // "one" on a line of its own, which the reader refuses as an entry.
      const PaletteWritten written = writePalette(*format, colours, "level\none");
      ASSERT_TRUE(written.ok) << written.reason;
      const PaletteRead read = readPalette(readAs, written.file);
      ASSERT_TRUE(read.ok) << read.reason;
      EXPECT_EQ(read.colors15, colours);
      for (size_t i = 0; i < colours.size(); ++i)
        EXPECT_EQ(read.colors[i], widenColor15(colours[i]));
    }
  }
  // .hex can be read but is not offered as an export.
  EXPECT_FALSE(paletteExportNamed("hex"));
}

TEST(WritePalette, Layouts) {
  // The third colour has red 31 and green 0x0200 >> 5 = 16. Green widens to 16 << 3 | 16 >> 2 =
  // 132, hence the 255 132 0 expected in all three layouts.
  const std::vector<uint16_t> colours = {0x0000, 0x7FFF, 0x001F | 0x0200};
  // The tab in the name must come out as a space. The tabs left in the file separate an entry's
  // values from its name.
  const PaletteWritten gpl = writePalette(PaletteExport::gpl, colours, "lev\tel");
  EXPECT_EQ(std::string(gpl.file.begin(), gpl.file.end()),
            "GIMP Palette\nName: lev el\nColumns: 16\n#\n0 0 0\tentry 0\n255 255 255\tentry 1\n"
            "255 132 0\tentry 2\n");
  const PaletteWritten pal = writePalette(PaletteExport::pal, colours);
  EXPECT_EQ(std::string(pal.file.begin(), pal.file.end()),
            "JASC-PAL\r\n0100\r\n3\r\n0 0 0\r\n255 255 255\r\n255 132 0\r\n");
  const PaletteWritten act = writePalette(PaletteExport::act, colours);
  // Three colours are fewer than 256, so the four bytes that hold the count must be there. The
  // size is asserted first because the slices below reach up to byte 768.
  ASSERT_EQ(act.file.size(), 772u);
  EXPECT_EQ(Bytes(act.file.begin(), act.file.begin() + 9),
            (Bytes{0, 0, 0, 255, 255, 255, 255, 132, 0}));
  // Count 3 with the high byte first, then FF FF for the transparent index.
  EXPECT_EQ(Bytes(act.file.begin() + 768, act.file.end()), (Bytes{0, 3, 0xFF, 0xFF}));

  // The swatch: 16 entries a row, pixel i taking index i, the rest index 0.
  for (const size_t count : {size_t{3}, size_t{16}, size_t{17}}) {
    SCOPED_TRACE(count);
    const PaletteWritten png = writePalette(PaletteExport::png, spread(count));
    const PictureResult picture = readPicture(png.file);
    ASSERT_TRUE(picture.ok) << picture.reason;
    EXPECT_EQ(picture.picture.kind, PictureKind::indexed);
    EXPECT_EQ(picture.picture.width, std::min<size_t>(count, 16));
    // Rounds up to whole rows: 16 entries give 31 / 16 = 1 row and 17 give 32 / 16 = 2.
    EXPECT_EQ(picture.picture.height, (count + 15) / 16);
    // With 17 entries the picture has 32 pixels, and the last 15 must hold index 0.
    for (size_t i = 0; i < picture.picture.indices.size(); ++i) {
      EXPECT_EQ(picture.picture.indices[i], i < count ? i : 0);
    }
  }
}

// The limits on both sides of 1 to 256, tried on each export because the refusal must not depend
// on the format.
TEST(WritePalette, RefusesNoneAndMoreThan256) {
  for (const size_t count : {size_t{0}, size_t{257}}) {
    for (const PaletteExport format :
         {PaletteExport::gpl, PaletteExport::pal, PaletteExport::act, PaletteExport::png}) {
      const PaletteWritten written = writePalette(format, spread(count));
      EXPECT_FALSE(written.ok);
      EXPECT_EQ(written.reason,
                "a palette file holds 1 to 256 entries; this palette has " + std::to_string(count));
    }
  }
}

// Red sits in bits 0 to 4, green in 5 to 9 and blue in 10 to 14. Repeating the top bits lets 31
// become 248 | 7 = 255; a plain shift would stop at 248 and white would turn grey.
TEST(WidenColor15, ShiftsAndRepeatsTheTopBits) {
  EXPECT_EQ(widenColor15(0x0000), (Rgba{0, 0, 0, 255}));
  EXPECT_EQ(widenColor15(0x7FFF), (Rgba{255, 255, 255, 255}));
  // red 1, green 16, blue 30: 8 | 0, 128 | 4, 240 | 7
  EXPECT_EQ(widenColor15(1 | 16 << 5 | 30 << 10), (Rgba{8, 132, 247, 255}));
  // Bit 15 belongs to no channel and does not affect alpha, so this is plain opaque black.
  EXPECT_EQ(widenColor15(0x8000), (Rgba{0, 0, 0, 255}));
}

}  // namespace
}  // namespace tarn
