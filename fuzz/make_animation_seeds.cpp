// Writes the seed corpora of the Aseprite and sheet data targets: small
// Aseprite files of each colour mode (groups, hidden layers, raw, linked and
// compressed cels, each palette form, tags, a tilemap layer) into
// DIR/aseprite, and sheet data in both forms into DIR/sheet_data.
//
//   animation_seeds DIR

#include <filesystem>
#include <fstream>
#include <string>

#include "support/aseprite_writer.h"

namespace fs = std::filesystem;
using namespace tarn::test;

namespace {

// Both corpora draw on this one counter, so the numbers run on from one directory to the next: the
// Aseprite seeds take 0 to 11 and the sheet data starts at seed-12.
int count = 0;

void write(const fs::path& dir, const std::string& bytes) {
  fs::create_directories(dir);
  // Opening truncates, so a second run into the same DIR replaces the seeds of the same number.
  std::ofstream out(dir / ("seed-" + std::to_string(count++)), std::ios::binary);
  out << bytes;
}

void write(const fs::path& dir, const Bytes& bytes) {
  write(dir, std::string(bytes.begin(), bytes.end()));
}

AseCel cel(const AseFile& file, uint16_t layer, int16_t x, int16_t y, uint16_t w, uint16_t h,
           AseCelKind kind) {
  Bytes pixels;
  // Counts bytes, not pixels: a 12x10 cel at depth 32 gets 12 * 10 * 4 = 480.
  for (uint32_t i = 0; i < uint32_t{w} * h * (file.depth / 8); ++i) {
    // At depth 8 each byte is a palette index; i % 5 keeps it within the six entries and still
    // hits the transparent index 2. At other depths the value wraps at 256, and the layer term
    // makes layers differ.
    pixels.push_back(static_cast<uint8_t>(file.depth == 8 ? i % 5 : i * 29 + layer * 70));
  }
  AseCel c = imageCel(layer, x, y, w, h, std::move(pixels), kind);
  c.opacity = 200;
  return c;
}

void asepriteSeeds(const fs::path& dir) {
  const AsePaletteForm forms[] = {AsePaletteForm::current, AsePaletteForm::old256,
                                  AsePaletteForm::old64};
  for (const uint16_t depth : {32, 16, 8}) {
    for (const AsePaletteForm form : forms) {
      AseFile file;
      file.width = 12;
      file.height = 10;
      file.depth = depth;
      file.transparentIndex = 2;
      file.paletteForm = form;
      for (uint8_t i = 0; i < 6; ++i) {
        file.palette.push_back({static_cast<uint8_t>(i * 40), 100, static_cast<uint8_t>(i), 255});
      }
      // Cels name a layer by its position in this list; 1 is the group, which gets no cel.
      file.layers = {
          {"back", 9}, {"group", 1, 1}, {"in", 1, 0, 1, 0, 128}, {"off", 0, 0, 1}, {"top", 1}};
      file.tags = {{"walk", 0, 1, 0, 0}, {"bounce", 1, 2, 2, 3}};
      // Layer 3's cel starts at -2, -1 and layer 4's reaches 14, 13, so both cross the edges of
      // the 12x10 canvas.
      AseFrame first{100,
                     {cel(file, 0, 0, 0, 12, 10, AseCelKind::compressed),
                      cel(file, 2, 3, 2, 5, 4, AseCelKind::raw),
                      cel(file, 3, -2, -1, 6, 6, AseCelKind::compressed),
                      cel(file, 4, 8, 7, 6, 6, AseCelKind::raw)}};
      const AseCel link = linkedCel(0, 0);
      AseFrame second{150, {link, cel(file, 2, 1, 1, 4, 4, AseCelKind::compressed)}};
      AseFrame third{80, {link}};
      third.useOldChunkCount = true;
      file.frames = {first, second, third};
      write(dir, makeAseprite(file));
      // Runs after the plain file is written, so each depth yields one extra seed with the
      // tilemap. The five layers above are 0 to 4, which makes the new one 5.
      if (form == AsePaletteForm::current) {
        file.layers.push_back({"tiles", 1, 2});
        AseCel tiles;
        tiles.layer = 5;
        tiles.kind = AseCelKind::tilemap;
        file.frames[0].cels.push_back(tiles);
        write(dir, makeAseprite(file));
      }
    }
  }
}

void sheetDataSeeds(const fs::path& dir) {
  // Shared by the array and the keyed form below; each holds it twice, matching the tags' frames 0
  // and 1.
  const std::string frame = R"({"frame": {"x":0,"y":0,"w":16,"h":16}, "rotated": false,
    "trimmed": false, "spriteSourceSize": {"x":0,"y":0,"w":16,"h":16},
    "sourceSize": {"w":16,"h":16}, "duration": 100})";
  const std::string meta = R"("meta": {"image": "hero.png", "size": {"w":32,"h":16},
    "frameTags": [{"name":"walk","from":0,"to":1,"direction":"pingpong","repeat":"2"},
                  {"name":"idle","from":1,"to":1,"direction":"reverse"}]})";
  write(dir, R"({"frames": [)" + frame + "," + frame + "], " + meta + "}");
  write(dir, R"({"frames": {"a 0": )" + frame + R"(, "a 1": )" + frame + "}, " + meta + "}");
  // The smallest form: one frame with only its rectangle, without duration or meta.
  write(dir, std::string(R"({"frames": [{"frame": {"x":1,"y":2,"w":3,"h":4}}]})"));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const fs::path dir = argv[1];
  asepriteSeeds(dir / "aseprite");
  sheetDataSeeds(dir / "sheet_data");
  return 0;
}
