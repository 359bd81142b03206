#include "image/bitmap_screens.h"

#include <algorithm>

#include "encode/array_text.h"
#include "encode/stage_header.h"
#include "image/pixel_transform.h"

namespace tarn {

namespace {

constexpr uint32_t kGroup = 8;  // source bytes (or pixels) converted together

bool reduces(const BmpInfo& info, const JobSettings& settings) {
  return info.bitsPerPixel == 4 && settings.depthDivisor == 2;
}

// "] =  {" closes both bitmap declarations, with two blanks.
void writeBitmapDeclaration(OutputFile& out, std::string_view type, std::string_view symbol,
                            uint64_t rowSize, uint32_t rows, int header) {
  out.write(type);
  out.write(symbol);
  out.write("[");
  writeDecimal(out, static_cast<long long>(rowSize));
  out.write("*");
  writeDecimal(out, rows);
  out.write(" + ");
  writeDecimal(out, header);
  out.write("] =  {");
  out.endLine();
}

// Rows of `rowBytes` bytes each in lines of `lineBytes` bytes, written by
// `writeItems`; " // j" after the first line of row j and an empty line after
// every row, also after a row without items.
template <typename WriteItems>
void writeRows(OutputFile& out, std::span<const uint8_t> data, uint64_t rowBytes, uint32_t rows,
               uint64_t lineBytes, WriteItems writeItems) {
  for (uint32_t j = 0; j < rows; ++j) {
    const std::span<const uint8_t> row = data.subspan(uint64_t{j} * rowBytes, rowBytes);
    for (uint64_t at = 0; at < row.size(); at += lineBytes) {
      writeItems(out, row.subspan(at, std::min(lineBytes, row.size() - at)));
      if (at == 0) {
        out.write(" // ");
        writeDecimal(out, j);
      }
      out.endLine();
    }
    out.endLine();
  }
}

}  // namespace

uint64_t indexBitmapRowBytes(const BmpInfo& info, const JobSettings& settings) {
  const uint64_t converted = info.rowBytes / kGroup * kGroup;
  return reduces(info, settings) ? converted / 2 : converted;
}

uint64_t indexBitmapDataSize(const BmpInfo& info, const JobSettings& settings) {
  return (settings.rawHeader ? 4 : 0) + indexBitmapRowBytes(info, settings) * info.height;
}

void convertIndexBitmap(const PixelRows& rows, const BmpInfo& info, const JobSettings& settings,
                        std::span<uint8_t> out) {
  const PixelTransform transform = pixelTransform(info.bitsPerPixel, settings, false);
  const bool reduce = reduces(info, settings);
  const uint64_t converted = info.rowBytes / kGroup * kGroup;
  size_t length = settings.rawHeader ? 4 : 0;
  for (uint32_t k = 0; k < info.height; ++k) {
    const std::span<const uint8_t> source = rows.row(k);
    for (uint64_t column = 0; column < converted; ++column) {
      const uint8_t first = transformByte(source[column], transform);
      if (reduce) {
        // converted is a multiple of 8, so a pair never leaves the row.
        const uint8_t second = transformByte(source[++column], transform);
        out[length++] = packTo2Bit(first, second, transform.offset);
      } else {
        out[length++] = first;
      }
    }
  }
  if (settings.rawHeader) putHeaderWord(out.data(), static_cast<uint32_t>(length), kTypeRaw);
}

void writeIndexBitmapText(OutputFile& out, std::string_view symbol, const BmpInfo& info,
                          const JobSettings& settings, std::span<const uint8_t> data) {
  const uint64_t rowBytes = indexBitmapRowBytes(info, settings);
  const uint64_t declaredRow =
      reduces(info, settings) ? rowBytes : uint64_t{info.bitsPerPixel} * info.width / 8;
  writeBitmapDeclaration(out, "const u8 ", symbol, declaredRow, info.height,
                         settings.rawHeader ? 4 : 0);
  if (settings.rawHeader) {
    writeByteItems(out, data.first(4));
    out.endLine();
    out.endLine();
    data = data.subspan(4);
  }
  writeRows(out, data, rowBytes, info.height, kGroup, writeByteItems);
  out.write("};");
  out.endLine();
}

uint16_t rawColor(uint8_t blue, uint8_t green, uint8_t red) {
  return static_cast<uint16_t>(0x8000 | (blue >> 3) << 10 | (green >> 3) << 5 | (red >> 3));
}

uint64_t rawBitmapDataSize(const BmpInfo& info, const JobSettings& settings) {
  const uint64_t pixels = info.rowBytes / kGroup * kGroup;
  return (settings.rawHeader ? 4 : 0) + pixels * 2 * info.height;
}

void convertRawBitmap(const PixelRows& rows, const BmpInfo& info, const JobSettings& settings,
                      std::span<uint8_t> out) {
  const uint64_t pixels = info.rowBytes / kGroup * kGroup;
  size_t length = settings.rawHeader ? 4 : 0;
  for (uint32_t k = 0; k < info.height; ++k) {
    const std::span<const uint8_t> source = rows.row(k);
    for (uint64_t x = 0; x < pixels; ++x) {
      const uint16_t color = rawColor(source[3 * x], source[3 * x + 1], source[3 * x + 2]);
      out[length++] = static_cast<uint8_t>(color);
      out[length++] = static_cast<uint8_t>(color >> 8);
    }
  }
  // The header counts halfwords; halfword 0 is the word's low half.
  if (settings.rawHeader) putHeaderWord(out.data(), static_cast<uint32_t>(length / 2), kTypeRaw);
}

void writeRawBitmapText(OutputFile& out, std::string_view symbol, const BmpInfo& info,
                        const JobSettings& settings, std::span<const uint8_t> data) {
  writeBitmapDeclaration(out, "const u16 ", symbol, info.width, info.height,
                         settings.rawHeader ? 2 : 0);
  if (settings.rawHeader) {
    writeHalfwordItems(out, data.first(4));
    out.endLine();
    out.endLine();
    data = data.subspan(4);
  }
  const uint64_t rowBytes = uint64_t{info.rowBytes} / kGroup * kGroup * 2;
  writeRows(out, data, rowBytes, info.height, 2 * kGroup, writeHalfwordItems);
  out.write("};");
  out.endLine();
}

}  // namespace tarn
