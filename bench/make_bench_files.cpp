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
//
// The bytes are those the benchmark suite generates for the same kinds.

#include <cstdio>
#include <string>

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
  return 0;
}
