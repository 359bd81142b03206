// Writes the inputs that scripts/bench.sh times the tools on, into the
// directory given as the only argument:
//
//   text_1M.txt text_16M.txt tilemap_1M.map tilemap_16M.map tiles_1M.chr
//   tiles_16M.chr random_1M.bin random_16M.bin
//                                     corpus files of 1 MiB and 16 MiB - 1
//   text_8M.txt tilemap_8M.map tiles_8M.chr random_8M.bin
//                                     8 MiB, for chains of several stages
//   picture_256x256_4bpp.bmp picture_1024x1024_8bpp.bmp
//   picture_2048x2048_8bpp.bmp        noisy pictures as BMP images
//   audio_1M.bin tiles_noisy_1M.chr runs_1M.bin binary01_1M.bin
//                                     more corpus kinds at 1 MiB, for the
//                                     LZ77 parses and the automatic choice
//   art_256x256_8bpp.png art_1024x1024_8bpp.png
//                                     tiled art, 256 colours, as palette PNGs
//   art_256x256_8bpp.chr art_1024x1024_8bpp.chr
//                                     the same pictures' cells as 8 bpp
//                                     characters: the bytes `tarn gfx` cuts
//   background_256x256.png background_1024x1024.png
//                                     tiled backgrounds of 61 colours that
//                                     need four palette banks
//   art_4096x4096_4bpp.png            tiled art of 16 colours, the largest
//                                     picture whose 4 bpp tiles fit a block
//   pixel_1x1.png                     one pixel: the fixed cost of a run
//
// The bytes are those the benchmark suite generates for the same kinds.

#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/corpus.h"

namespace {

using tarn::bench::Bytes;
using tarn::bench::Corpus;

bool writeFile(const std::string& path, const Bytes& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

// Colour of index i in the PNGs: five bits of red, three of green, distinct
// after reduction to 15 bits for all 256 indices, so no two entries merge.
png_color pngColour(uint32_t index) {
  return png_color{static_cast<png_byte>((index % 32) * 8), static_cast<png_byte>(index / 32 * 32),
                   static_cast<png_byte>(160 - (index % 32) * 4)};
}

// An 8-bit palette PNG of `picture` with `colours` entries (zlib's default
// level and filters, as an image editor would save it).
bool writePng(const std::string& path, const tarn::bench::Picture& picture, uint32_t colours) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, picture.width, picture.height, 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> palette;
  for (uint32_t i = 0; i < colours; ++i) palette.push_back(pngColour(i));
  png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  png_write_info(png, info);
  for (uint32_t y = 0; y < picture.height; ++y) {
    png_write_row(png, &picture.pixels[size_t{y} * picture.width]);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

// Random bytes 00 and 01: every position matches at many distances, which
// walks an LZ77 match finder's candidates hardest.
Bytes makeBinary01(size_t size) {
  Bytes random = tarn::bench::makeCorpus(Corpus::random, size);
  for (uint8_t& byte : random) byte &= 1;
  return random;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: tarn_bench_files directory\n");
    return 1;
  }
  const std::string directory = argv[1];
  constexpr size_t kMiB = 1024 * 1024;
  struct CorpusFile {
    const char* name;
    Corpus kind;
    size_t size;
  };
  const CorpusFile corpusFiles[] = {
      {"text_1M.txt", Corpus::text, kMiB},
      {"text_16M.txt", Corpus::text, 16 * kMiB - 1},
      {"tilemap_1M.map", Corpus::tileMap, kMiB},
      {"tilemap_16M.map", Corpus::tileMap, 16 * kMiB - 1},
      {"tiles_1M.chr", Corpus::tilesSmooth, kMiB},
      {"tiles_16M.chr", Corpus::tilesSmooth, 16 * kMiB - 1},
      {"random_1M.bin", Corpus::random, kMiB},
      {"random_16M.bin", Corpus::random, 16 * kMiB - 1},
      {"text_8M.txt", Corpus::text, 8 * kMiB},
      {"tilemap_8M.map", Corpus::tileMap, 8 * kMiB},
      {"tiles_8M.chr", Corpus::tilesSmooth, 8 * kMiB},
      {"random_8M.bin", Corpus::random, 8 * kMiB},
      {"audio_1M.bin", Corpus::audio, kMiB},
      {"tiles_noisy_1M.chr", Corpus::tilesNoisy, kMiB},
      {"runs_1M.bin", Corpus::runs, kMiB},
  };
  for (const CorpusFile& entry : corpusFiles) {
    const std::string path = directory + "/" + entry.name;
    if (!writeFile(path, tarn::bench::makeCorpus(entry.kind, entry.size))) {
      std::fprintf(stderr, "Can't write: %s\n", path.c_str());
      return 1;
    }
  }
  struct ImageFile {
    const char* name;
    uint32_t side;
    int bitsPerPixel;
  };
  const ImageFile imageFiles[] = {
      {"picture_256x256_4bpp.bmp", 256, 4},
      {"picture_1024x1024_8bpp.bmp", 1024, 8},
      {"picture_2048x2048_8bpp.bmp", 2048, 8},
  };
  for (const ImageFile& entry : imageFiles) {
    const int levels = 1 << entry.bitsPerPixel;
    const tarn::bench::Picture picture =
        tarn::bench::makePicture(entry.side, entry.side, levels, true);
    const std::string path = directory + "/" + entry.name;
    if (!writeFile(path, tarn::bench::makeBmp(picture, entry.bitsPerPixel))) {
      std::fprintf(stderr, "Can't write: %s\n", path.c_str());
      return 1;
    }
  }
  if (!writeFile(directory + "/binary01_1M.bin", makeBinary01(kMiB))) {
    std::fprintf(stderr, "Can't write: %s/binary01_1M.bin\n", directory.c_str());
    return 1;
  }
  for (const uint32_t side : {256u, 1024u}) {
    const std::string size = std::to_string(side) + "x" + std::to_string(side);
    const tarn::bench::Picture art = tarn::bench::makeTiledArt(side, 400, 256, 0xA57 + side);
    const tarn::bench::Picture background =
        tarn::bench::makeBankedBackground(side, 300, 0xB6 + side);
    const std::string artBase = directory + "/art_" + size + "_8bpp";
    const std::string backgroundPath = directory + "/background_" + size + ".png";
    if (!writePng(artBase + ".png", art, 256) ||
        !writeFile(artBase + ".chr", tarn::bench::tilesOf(art)) ||
        !writePng(backgroundPath, background, 61)) {
      std::fprintf(stderr, "Can't write: %s or %s\n", artBase.c_str(), backgroundPath.c_str());
      return 1;
    }
  }
  // 4096 x 4096 at 4 bpp is 8 MiB of tiles; at 8 bpp they would be 16 MiB,
  // one byte more than a block can describe.
  const std::string largeArt = directory + "/art_4096x4096_4bpp.png";
  if (!writePng(largeArt, tarn::bench::makeTiledArt(4096, 400, 16, 0xA57 + 4096), 16)) {
    std::fprintf(stderr, "Can't write: %s\n", largeArt.c_str());
    return 1;
  }
  const std::string onePixel = directory + "/pixel_1x1.png";
  if (!writePng(onePixel, tarn::bench::Picture{1, 1, {1}}, 2)) {
    std::fprintf(stderr, "Can't write: %s\n", onePixel.c_str());
    return 1;
  }
  return 0;
}
