#pragma once
// The headers of a BMP file: the 14-byte file header and the information
// header behind it, read from the whole file held in memory. All multi-byte
// fields are little-endian.
//
//   offset  2  file header: signature "BM"
//   offset 10  u32 pixelDataOffset
//   offset 14  u32 information header size (40, 52, 56, 108 or 124 are read)
//   offset 18  s32 width, offset 22 s32 height (negative: rows stored top down)
//   offset 28  u16 bitsPerPixel, offset 30 u32 compression
//   offset 46  u32 colours used
// The colour table starts right after the information header, at
// 14 + header size.

#include <cstdint>
#include <span>
#include <string>

namespace tarn {

/// Compression values of the information header that the converter reads.
inline constexpr uint32_t kCompressionNone = 0;
inline constexpr uint32_t kCompressionRle8 = 1;  ///< run-length, 8 bits per pixel
inline constexpr uint32_t kCompressionRle4 = 2;  ///< run-length, 4 bits per pixel

struct BmpInfo {
  uint32_t headerSize = 0;       ///< bytes of the information header
  uint32_t pixelDataOffset = 0;  ///< file offset of the first byte of pixel data
  uint32_t width = 0;            ///< pixels, always above 0
  uint32_t height = 0;           ///< number of rows, always above 0
  bool topDown = false;          ///< rows stored from the top of the picture down
  uint16_t bitsPerPixel = 0;
  uint32_t compression = 0;
  uint32_t colorsUsed = 0;  ///< colours-used field; 0 means the full table

  uint32_t paletteEntries = 0;   ///< 1 << (bitsPerPixel mod 32): 2, 16, 256, 16777216 at 24
  uint16_t bytesPerElement = 0;  ///< bitsPerPixel / 8 rounded up
  uint32_t rowBytes = 0;         ///< units taken from a row: width/8 at 1, width/2 at 4, else width
  uint64_t rowStride = 0;        ///< bytes from one stored row to the next (a multiple of 4)
  uint64_t rowDataBytes = 0;     ///< bytes of a row that hold pixels: ceil(width * bpp / 8)

  /// File offset of the colour table.
  uint64_t colorTableOffset() const { return 14 + uint64_t{headerSize}; }
};

enum class HeaderStatus {
  ok,
  notBmp,   ///< the file does not start with "BM"
  refused,  ///< a header the converter cannot read; `reason` tells why
};

struct BmpHeaderResult {
  HeaderStatus status = HeaderStatus::refused;
  BmpInfo info;        ///< filled when status is ok
  std::string reason;  ///< when refused: one short clause, no path, no line end
};

/// Reads the headers of `file`. Refuses a file that ends inside its headers,
/// an information header of another size than 40, 52, 56, 108 or 124 bytes,
/// a width of 0 or below and a height of 0. Depth and compression are only
/// recorded here; checkPixelFormat (pixel_rows.h) judges them.
BmpHeaderResult readBmpHeader(std::span<const uint8_t> file);

/// The summary line: "%d Palettes, %dx%d Image  ->  " with paletteEntries,
/// width and the row count, then the mode text (the index bitmap's with
/// `indexBitmap`) with its line end. A depth other than 1, 4, 8 and 24 gets
/// no mode text and no line end.
std::string summaryLine(const BmpInfo& info, bool indexBitmap);

/// True for the depths that are converted: 1, 4, 8 and 24 bits per pixel.
bool isConvertedDepth(uint16_t bitsPerPixel);

/// True for the palette depths 1, 4 and 8.
bool hasPalette(uint16_t bitsPerPixel);

}  // namespace tarn
