// Writes the seed corpus of the picture target: small PNGs of every colour
// type and depth (interlaced too) and BMPs of every depth the reader takes,
// run-length and bit-field ones included.
//
//   picture_seeds DIR

#include <filesystem>
#include <fstream>
#include <string>

#include "support/bmp_writer.h"
#include "support/png_writer.h"

namespace fs = std::filesystem;
using tarn::test::Bytes;

namespace {

// Shared by both seed functions through write(), so the numbering runs on: the 22 PNGs take seed-0
// to seed-21 and the BMPs follow without overwriting them.
int count = 0;

void write(const fs::path& dir, const Bytes& bytes) {
  std::ofstream out(dir / ("seed-" + std::to_string(count++)), std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

void pngSeeds(const fs::path& dir) {
  using tarn::test::PngColor;
  struct Kind {
    PngColor color;
    int depth;
  };
  const Kind kinds[] = {{PngColor::grey, 1},      {PngColor::grey, 4},    {PngColor::grey, 16},
                        {PngColor::rgb, 8},       {PngColor::rgb, 16},    {PngColor::rgba, 8},
                        {PngColor::greyAlpha, 8}, {PngColor::palette, 1}, {PngColor::palette, 2},
                        {PngColor::palette, 4},   {PngColor::palette, 8}};
  for (const Kind& kind : kinds) {
    for (const bool interlaced : {false, true}) {
      tarn::test::PngFixture fixture;
      fixture.width = 17;
      fixture.height = 9;
      fixture.color = kind.color;
      fixture.bitDepth = kind.depth;
      fixture.interlaced = interlaced;
      const int channels = tarn::test::pngChannels(kind.color);
      const uint32_t top = (1u << kind.depth) - 1;
      // Each value repeats for five samples and stays within the bit depth: at depth 2, i = 10
      // gives 10 / 5 * 3 = 6, and 6 % 4 = 2. For palette images this also keeps every index inside
      // the top + 1 palette entries.
      for (uint32_t i = 0; i < fixture.width * fixture.height * channels; ++i) {
        fixture.samples.push_back(static_cast<uint16_t>((i / 5 * 3) % (top + 1)));
      }
      if (kind.color == PngColor::palette) {
        for (uint32_t i = 0; i <= top; ++i) {
          fixture.palette.push_back({static_cast<uint8_t>(i * 9), static_cast<uint8_t>(i * 3), 7});
        }
        // Two entries fit even the two-colour palette of depth 1.
        fixture.transparency = {0, 128};
      }
      write(dir, tarn::test::makePng(fixture));
    }
  }
}

void bmpSeeds(const fs::path& dir) {
  for (const uint16_t bpp : {1, 4, 8, 16, 24, 32}) {
    tarn::test::BmpFixture fixture;
    fixture.width = 19;
    fixture.height = 10;
    fixture.bitsPerPixel = bpp;
    if (bpp <= 8) fixture.palette = tarn::test::greyPalette(size_t{1} << bpp);
    for (int y = 0; y < fixture.height; ++y) {
      Bytes row;
      for (size_t x = 0; x < tarn::test::bmpRowStride(fixture.width, bpp); ++x) {
        row.push_back(static_cast<uint8_t>(x * 7 + y * 3));
      }
      fixture.rows.push_back(row);
    }
    write(dir, tarn::test::makeBmp(fixture));
    // The same fixture gives a second, bit-field file. The masks are patched into the finished
    // bytes: offset 54 is the 14-byte file header plus 40, and four masks of 4 bytes end at 70,
    // just where the 56-byte header ends. Each is little-endian, so 0xF800 becomes 00 F8 00 00.
    if (bpp == 16 || bpp == 32) {
      fixture.compression = 3;
      fixture.headerSize = 56;
      Bytes file = tarn::test::makeBmp(fixture);
      const uint32_t masks[4] = {bpp == 16 ? 0xF800u : 0xFF0000u, bpp == 16 ? 0x07E0u : 0xFF00u,
                                 bpp == 16 ? 0x001Fu : 0xFFu, bpp == 16 ? 0u : 0xFF000000u};
      for (int m = 0; m < 4; ++m) {
        for (int i = 0; i < 4; ++i)
          file[54 + 4 * m + i] = static_cast<uint8_t>(masks[m] >> (8 * i));
      }
      write(dir, file);
    }
  }
  tarn::test::BmpFixture rle;
  rle.width = 8;
  rle.height = 4;
  rle.bitsPerPixel = 8;
  rle.compression = 1;
  rle.palette = tarn::test::greyPalette(256);
  // Eight pixels of 3, end of line, two pixels of 1, an absolute run of 4, 5, 6 with its padding
  // byte, a delta of one right and one up, then end of bitmap.
  rle.pixelData = Bytes{8, 3, 0, 0, 2, 1, 0, 3, 4, 5, 6, 0, 0, 2, 1, 1, 0, 1};
  write(dir, tarn::test::makeBmp(rle));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const fs::path dir = argv[1];
  // Must come before the seeds, since opening an output stream creates no directories.
  fs::create_directories(dir);
  pngSeeds(dir);
  bmpSeeds(dir);
  return 0;
}
