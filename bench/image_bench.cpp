// The image conversions of Bmp2Tarn and their text writers, over square noisy
// pictures whose side grows by 4 (so the pixel count by 16) from 64 to 4096.
// Each BMP file is generated, and its header and rows read, outside the timed
// loop. The size in a conversion's name is its input, the stored pixel bytes
// (width x height x bits per pixel / 8); in a writer's name, the bytes it
// writes as text. The writers stand in the "write" group, beside the
// printf-per-byte baseline.

#include <map>
#include <memory>
#include <tuple>

#include "bench/bench_support.h"
#include "image/bitmap_screens.h"
#include "image/bmp_header.h"
#include "image/characters.h"
#include "image/pixel_rows.h"
#include "output/c_array_writer.h"
#include "output/file_output.h"

namespace tarn::bench {

namespace {

constexpr uint32_t kSides[] = {64, 256, 1024, 4096};

enum class Conversion { characters, indexBitmap, rawBitmap };

/// A BMP file in memory with its header and rows read.
struct LoadedImage {
  Bytes file;
  BmpInfo info;
  Bytes decoded;  ///< rows of run-length images; unused here, but PixelRows may point into it
  ImageModel model;
  std::string error;
};

const LoadedImage& loadedImage(uint32_t side, int bitsPerPixel) {
  static std::map<std::tuple<uint32_t, int>, std::unique_ptr<LoadedImage>> cache;
  auto& slot = cache[{side, bitsPerPixel}];
  if (slot) return *slot;
  slot = std::make_unique<LoadedImage>();
  LoadedImage& image = *slot;
  const int levels = bitsPerPixel == 24 ? 256 : 1 << bitsPerPixel;
  image.file = makeBmp(makePicture(side, side, levels, true), bitsPerPixel);
  const BmpHeaderResult header = readBmpHeader(image.file);
  if (header.status != HeaderStatus::ok) {
    image.error = "BMP header refused: " + header.reason;
    return image;
  }
  image.info = header.info;
  const std::string problem = checkPixelFormat(image.info);
  if (!problem.empty()) {
    image.error = "pixel format refused: " + problem;
    return image;
  }
  const PixelRowsResult rows = readPixelRows(image.file, image.info, image.decoded);
  if (!rows.ok) {
    image.error = "pixel rows refused: " + rows.reason;
    return image;
  }
  image.model = bmpImageModel(image.info, rows.rows, readColorTable(image.file, image.info));
  return image;
}

uint64_t dataSize(Conversion conversion, const ImageModel& info,
                  const ConversionOptions& settings) {
  switch (conversion) {
    case Conversion::characters:
      return characterDataSize(info, settings);
    case Conversion::indexBitmap:
      return indexBitmapDataSize(info, settings);
    case Conversion::rawBitmap:
      return rawBitmapDataSize(info, settings);
  }
  return 0;
}

void convert(Conversion conversion, const LoadedImage& image, const ConversionOptions& settings,
             std::span<uint8_t> out) {
  switch (conversion) {
    case Conversion::characters:
      convertCharacters(image.model, settings, out);
      break;
    case Conversion::indexBitmap:
      convertIndexBitmap(image.model, settings, out);
      break;
    case Conversion::rawBitmap:
      convertRawBitmap(image.model, settings, out);
      break;
  }
}

void writeText(Conversion conversion, ArrayWriter& out, const LoadedImage& image,
               const ConversionOptions& settings, std::span<const uint8_t> data) {
  constexpr std::string_view kSymbol = "gfx/title_Char";
  switch (conversion) {
    case Conversion::characters:
      writeCharacters(out, kSymbol, image.model, settings, data);
      break;
    case Conversion::indexBitmap:
      writeIndexBitmap(out, kSymbol, image.model, settings, data);
      break;
    case Conversion::rawBitmap:
      writeRawBitmap(out, kSymbol, image.model, settings, data);
      break;
  }
}

void benchConversion(benchmark::State& state, Conversion conversion, uint32_t side,
                     int bitsPerPixel) {
  const LoadedImage& image = loadedImage(side, bitsPerPixel);
  if (!image.error.empty()) {
    state.SkipWithError(image.error.c_str());
    return;
  }
  const ConversionOptions settings;
  Bytes out(dataSize(conversion, image.model, settings));
  for (auto _ : state) {
    convert(conversion, image, settings, out);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  setInputBytes(state, uint64_t{side} * side * static_cast<uint32_t>(bitsPerPixel) / 8);
}

void benchImageWriter(benchmark::State& state, Conversion conversion, uint32_t side,
                      int bitsPerPixel) {
  const LoadedImage& image = loadedImage(side, bitsPerPixel);
  if (!image.error.empty()) {
    state.SkipWithError(image.error.c_str());
    return;
  }
  const ConversionOptions settings;
  Bytes data(dataSize(conversion, image.model, settings));
  convert(conversion, image, settings, data);
  FileOutput out;
  if (!out.open("/dev/null")) {
    state.SkipWithError("cannot open /dev/null");
    return;
  }
  CArrayWriter writer(out);
  for (auto _ : state) {
    writeText(conversion, writer, image, settings, data);
    benchmark::ClobberMemory();
  }
  // The text writer hands over what it holds while the file is still open.
  writer.endFile();
  if (!out.close()) state.SkipWithError("writing to /dev/null failed");
  setInputBytes(state, data.size());
}

struct ImageCase {
  Conversion conversion;
  int bitsPerPixel;
  const char* subject;
  const char* writerSubject;
};

}  // namespace

void registerImageBenchmarks() {
  const ImageCase cases[] = {
      {Conversion::characters, 4, "characters", "characters_text"},
      {Conversion::characters, 8, "characters", "characters_text"},
      {Conversion::indexBitmap, 8, "index_bitmap", "index_bitmap_text"},
      {Conversion::rawBitmap, 24, "raw_bitmap", "raw_bitmap_text"},
  };
  for (const ImageCase& c : cases) {
    const std::string picture = "noisy" + std::to_string(c.bitsPerPixel);
    for (const uint32_t side : kSides) {
      const uint64_t inputBytes = uint64_t{side} * side * static_cast<uint32_t>(c.bitsPerPixel) / 8;
      registerBench(benchName("image", c.subject, picture, inputBytes),
                    [=](benchmark::State& state) {
                      benchConversion(state, c.conversion, side, c.bitsPerPixel);
                    });
      // Bytes written as text: one per pixel byte for characters and index
      // bitmaps of these widths, two per 24 bpp pixel for the raw bitmap.
      const uint64_t textBytes =
          c.conversion == Conversion::rawBitmap ? uint64_t{side} * side * 2 : inputBytes;
      registerBench(benchName("write", c.writerSubject, picture, textBytes),
                    [=](benchmark::State& state) {
                      benchImageWriter(state, c.conversion, side, c.bitsPerPixel);
                    });
    }
  }
}

}  // namespace tarn::bench
