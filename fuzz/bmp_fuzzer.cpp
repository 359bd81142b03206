// BMP reader and converter on arbitrary bytes, in memory: the header, the
// pixel format check, the palette, the pixel rows (run-length data decoded)
// and the conversion that the depth and settings select, in the order the
// tool runs them, stopping where the tool refuses. The array writers write
// the C text and the binary form into memory, so that their index arithmetic
// runs too and no file is made; the binary form must hold the buffer.
//
// Input layout: byte 0 holds settings bits (0 index bitmap, 1 flip, 2 raw
// header, 3 the 2-bit reduction, 4 32-bit words, 5 no palette), byte 1 the
// pixel offset; the rest is the file.
//
// Properties: a refusal has a reason; an accepted header has a width and a
// height above 0; an image that passes every check converts into a buffer no
// larger than its stored rows (plus the raw header word), and the raw header
// word states the buffer's length (in halfwords for the raw bitmap).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "format/block_format.h"
#include "fuzz/fuzz_check.h"
#include "image/bitmap_screens.h"
#include "image/bmp_header.h"
#include "image/characters.h"
#include "image/palette.h"
#include "image/pixel_rows.h"
#include "output/binary_array_writer.h"
#include "output/byte_sink.h"
#include "output/c_array_writer.h"

namespace {

using namespace tarn;

constexpr uint64_t kMaxConvertedBytes = 1u << 20;
constexpr uint64_t kMaxPrintedBytes = 64u << 10;

struct FuzzSettings {
  ConversionOptions options;
  bool indexBitmap = false;
  bool writePalette = true;
};

FuzzSettings settingsFrom(uint8_t bits, uint8_t offset) {
  FuzzSettings settings;
  settings.indexBitmap = bits & 1;
  settings.options.flip = bits >> 1 & 1;
  settings.options.rawHeader = bits >> 2 & 1;
  settings.options.depthDivisor = bits & 8 ? 2 : 1;
  settings.options.word32 = bits & 16;
  settings.writePalette = !(bits & 32);
  settings.options.pixelOffset = offset;
  return settings;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const FuzzSettings fuzzSettings = settingsFrom(data[0], data[1]);
  const ConversionOptions& settings = fuzzSettings.options;
  const std::span<const uint8_t> file(data + 2, size - 2);

  const BmpHeaderResult header = readBmpHeader(file);
  if (header.status != HeaderStatus::ok) {
    fuzz::check(header.status == HeaderStatus::notBmp || !header.reason.empty(),
                "header refused without a reason");
    return 0;
  }
  const BmpInfo& info = header.info;
  fuzz::check(info.width > 0 && info.height > 0, "accepted a width or height of 0");
  summaryLine(info, fuzzSettings.indexBitmap);
  if (!checkPixelFormat(info).empty()) return 0;

  Palette palette;
  const bool withPalette = hasPalette(info.bitsPerPixel) && fuzzSettings.writePalette;
  const ColorTable colors = readColorTable(file, info);
  if (withPalette) {
    const PaletteResult loaded = loadPalette(colors, info.bitsPerPixel, settings.pixelOffset);
    if (!loaded.ok) {
      fuzz::check(!loaded.reason.empty(), "palette refused without a reason");
      return 0;
    }
    palette = loaded.palette;
  }
  std::vector<uint8_t> decoded;
  const PixelRowsResult rows = readPixelRows(file, info, decoded);
  if (!rows.ok) {
    fuzz::check(!rows.reason.empty(), "pixel rows refused without a reason");
    return 0;
  }
  fuzz::check(rows.rows.rows == info.height, "row count differs from the height");
  const ImageModel image = bmpImageModel(info, rows.rows, colors);

  const bool raw = info.bitsPerPixel == 24;
  const bool index = !raw && fuzzSettings.indexBitmap;
  const uint64_t length = raw     ? rawBitmapDataSize(image, settings)
                          : index ? indexBitmapDataSize(image, settings)
                                  : characterDataSize(image, settings);
  const uint64_t headerBytes = settings.rawHeader ? 4 : 0;
  fuzz::check(length <= uint64_t{rows.rows.rows} * rows.rows.stride + headerBytes,
              "conversion buffer larger than the stored rows");
  // Run-length data lets a small input claim up to 64 MiB of rows. Converting
  // and printing such images only repeats the same steps at a cost that would
  // starve the search, so the larger ones stop here, and only small ones are
  // printed.
  if (length > kMaxConvertedBytes) return 0;
  std::vector<uint8_t> out(static_cast<size_t>(length));
  if (raw) {
    convertRawBitmap(image, settings, out);
  } else if (index) {
    convertIndexBitmap(image, settings, out);
  } else {
    convertCharacters(image, settings, out);
  }
  if (settings.rawHeader && length <= kMaxHeaderSize) {
    fuzz::check(out[0] == kTypeRaw, "raw header word of another type");
    fuzz::check(headerSize(out.data()) == (raw ? length / 2 : length),
                "raw header word does not state the buffer's length");
  }

  if (length > kMaxPrintedBytes) return 0;
  const auto write = [&](ArrayWriter& writer) {
    if (raw) {
      writeRawBitmap(writer, "s", image, settings, out);
    } else if (index) {
      writeIndexBitmap(writer, "s", image, settings, out);
    } else {
      writeCharacters(writer, "s", image, settings, out);
    }
  };
  StringSink text;
  CArrayWriter textWriter(text);
  if (withPalette) writePalette(textWriter, "p", palette, settings.word32);
  write(textWriter);
  StringSink binary;
  BinaryArrayWriter binaryWriter(binary);
  write(binaryWriter);
  fuzz::check(binary.text().size() == out.size() &&
                  std::equal(out.begin(), out.end(),
                             reinterpret_cast<const uint8_t*>(binary.text().data())),
              "the binary form does not hold the buffer");
  return 0;
}
