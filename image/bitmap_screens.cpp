/*
 * Stores an image row by row as index bytes or as 16-bit colours, and prints the result as a C
 * array. For either kind, the size function gives the length of the buffer, the convert function
 * fills it, and the write function lists it through an ArrayWriter. The passes share no state but
 * recompute the same geometry, so they must get the same image and options. With rawHeader, four
 * bytes at the front are skipped while converting, filled in last, and split off again when
 * writing.
 */
#include "image/bitmap_screens.h"

#include <algorithm>
#include <string>

#include "format/block_format.h"
#include "image/pixel_transform.h"

namespace tarn {

namespace {

// "R*H + D", closed by "] =  {" with two blanks in both bitmap declarations.
ArrayDeclaration bitmapDeclaration(std::string_view symbol, unsigned elementBytes, uint64_t rowSize,
                                   uint32_t rows, uint32_t header) {
  ArrayDeclaration declaration;
  declaration.name = symbol;
  declaration.elementBytes = elementBytes;
  // The header is counted in elements, not bytes. For 240, 160 and 4 the text is "240*160 + 4" and
  // elementCount below is its value, 38404.
  declaration.dimension =
      std::to_string(rowSize) + "*" + std::to_string(rows) + " + " + std::to_string(header);
  declaration.elementCount = rowSize * rows + header;
  declaration.twoBlanks = true;
  return declaration;
}

// The header word on a line of its own and an empty line; returns the rest.
std::span<const uint8_t> writeHeader(ArrayWriter& out, std::span<const uint8_t> data) {
  // Needs at least 4 bytes in data. Those are four u8 items or two u16 items, depending on the
  // declaration begun before.
  out.items(data.first(4));
  out.endLine();
  out.blankLine();
  return data.subspan(4);
}

// Rows of `rowBytes` bytes each in lines of `lineBytes` bytes; the comment
// "j" after the first line of row j and an empty line after every row, also
// after a row without items.
void writeRows(ArrayWriter& out, std::span<const uint8_t> data, uint64_t rowBytes, uint32_t rows,
               uint64_t lineBytes) {
  for (uint32_t j = 0; j < rows; ++j) {
    // The index is widened first so that the product cannot wrap at 32 bits; data must hold rows *
    // rowBytes bytes.
    const std::span<const uint8_t> row = data.subspan(uint64_t{j} * rowBytes, rowBytes);
    for (uint64_t at = 0; at < row.size(); at += lineBytes) {
      // The minimum cuts the last line short: a row of 12 bytes in lines of 8 gives 8, then 4.
      out.items(row.subspan(at, std::min(lineBytes, row.size() - at)));
      if (at == 0) out.comment(std::to_string(j));
      out.endLine();
    }
    out.blankLine();
  }
}

}  // namespace

IndexBitmapGeometry indexBitmapGeometry(const ImageModel& image, const ConversionOptions& options) {
  return indexBitmapGeometry(image.depth, image.width, image.height, options.depthDivisor);
}

uint64_t indexBitmapDataSize(const ImageModel& image, const ConversionOptions& options) {
  return (options.rawHeader ? 4 : 0) + indexBitmapGeometry(image, options).dataSize();
}

void convertIndexBitmap(const ImageModel& image, const ConversionOptions& options,
                        std::span<uint8_t> out) {
  const IndexBitmapGeometry geometry = indexBitmapGeometry(image, options);
  // convertCharacters passes true here; false keeps the file's bit order at 1 bpp.
  const PixelTransform transform = pixelTransform(image.depth, options, false);
  // Starting behind the header word makes the final length include it.
  size_t length = options.rawHeader ? 4 : 0;
  for (uint32_t k = 0; k < image.height; ++k) {
    const std::span<const uint8_t> source = image.rows.row(k);
    // Counts source bytes; with the reduction the body advances column a second time, so each pass
    // takes two.
    for (uint64_t column = 0; column < geometry.sourceBytes; ++column) {
      const uint8_t first = transformByte(source[column], transform);
      if (geometry.reduce) {
        // sourceBytes is a multiple of 8, so a pair never leaves the row.
        const uint8_t second = transformByte(source[++column], transform);
        out[length++] = packTo2Bit(first, second, transform.offset);
      } else {
        out[length++] = first;
      }
    }
  }
  if (options.rawHeader) putHeaderWord(out.data(), static_cast<uint32_t>(length), kTypeRaw);
}

void writeIndexBitmap(ArrayWriter& out, std::string_view symbol, const ImageModel& image,
                      const ConversionOptions& options, std::span<const uint8_t> data) {
  const IndexBitmapGeometry geometry = indexBitmapGeometry(image, options);
  // The declared row can be longer than the listed one: at 8 bpp a width of 12 declares 12 bytes,
  // while writeRows gets 8.
  out.beginArray(
      bitmapDeclaration(symbol, 1, geometry.declaredRow, image.height, options.rawHeader ? 4 : 0));
  if (options.rawHeader) data = writeHeader(out, data);
  writeRows(out, data, geometry.rowBytes, image.height, kBitmapGroup);
  out.endArray();
}

uint16_t rawColor(uint8_t blue, uint8_t green, uint8_t red) {
  // The low three bits of each channel are dropped. Blue 255, green 128 and red 8 become 31, 16
  // and 1, which gives 0xFE01.
  return static_cast<uint16_t>(0x8000 | (blue >> 3) << 10 | (green >> 3) << 5 | (red >> 3));
}

uint64_t rawBitmapDataSize(const ImageModel& image, const ConversionOptions& options) {
  return (options.rawHeader ? 4 : 0) + rawBitmapGeometry(image.width, image.height).dataSize();
}

void convertRawBitmap(const ImageModel& image, const ConversionOptions& options,
                      std::span<uint8_t> out) {
  const uint64_t pixels = rawBitmapGeometry(image.width, image.height).rowPixels;
  size_t length = options.rawHeader ? 4 : 0;
  for (uint32_t k = 0; k < image.height; ++k) {
    const std::span<const uint8_t> source = image.rows.row(k);
    for (uint64_t x = 0; x < pixels; ++x) {
      // Source pixels are three bytes each, blue first.
      const uint16_t color = rawColor(source[3 * x], source[3 * x + 1], source[3 * x + 2]);
      // Low byte first whatever the host's byte order: 0xFE01 is stored as 01, FE.
      out[length++] = static_cast<uint8_t>(color);
      out[length++] = static_cast<uint8_t>(color >> 8);
    }
  }
  // The header counts halfwords; halfword 0 is the word's low half.
  if (options.rawHeader) putHeaderWord(out.data(), static_cast<uint32_t>(length / 2), kTypeRaw);
}

void writeRawBitmap(ArrayWriter& out, std::string_view symbol, const ImageModel& image,
                    const ConversionOptions& options, std::span<const uint8_t> data) {
  out.beginArray(
      bitmapDeclaration(symbol, 2, image.width, image.height, options.rawHeader ? 2 : 0));
  if (options.rawHeader) data = writeHeader(out, data);
  const RawBitmapGeometry geometry = rawBitmapGeometry(image.width, image.height);
  // Line length is in bytes, so it is doubled to get as many u16 items on a line as
  // writeIndexBitmap has u8 items.
  writeRows(out, data, geometry.rowBytes(), image.height, 2 * kBitmapGroup);
  out.endArray();
}

}  // namespace tarn
