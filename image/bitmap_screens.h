#pragma once
// Bitmap screens: the image stored row by row from the top, without
// characters. Row sizes are the geometry of image/geometry.h.
//
// Index bitmap (1, 4 and 8 bpp with -bm): each row keeps its first
// (row units / 8) x 8 source bytes, transformed as characters are except
// that 1 bpp keeps the file's bit order (leftmost pixel in bit 7); with the
// 2-bit reduction (4 bpp) every two bytes give one.
//
// Raw bitmap (24 bpp): each row keeps its first (width / 8) x 8 pixels as
// 16-bit colours 0x8000 | blue/8 << 10 | green/8 << 5 | red/8, stored as
// little-endian halfwords. Its raw header word counts halfwords, not bytes.

#include <cstdint>
#include <span>
#include <string_view>

#include "image/conversion_options.h"
#include "image/geometry.h"
#include "image/image_model.h"
#include "output/array_writer.h"

namespace tarn {

IndexBitmapGeometry indexBitmapGeometry(const ImageModel& image, const ConversionOptions& options);

/// Bytes of the index bitmap buffer, the raw header word included.
uint64_t indexBitmapDataSize(const ImageModel& image, const ConversionOptions& options);

/// Fills `out` (indexBitmapDataSize bytes), behind the raw header word (size
/// = the whole length in bytes) when `rawHeader` is set.
void convertIndexBitmap(const ImageModel& image, const ConversionOptions& options,
                        std::span<uint8_t> out);

/// "const u8 %s[%d*%d + %d] =  {": the row size (bitsPerPixel x width) / 8,
/// the row count and the header bytes; then lines of 8 items, the comment
/// "j" on the first line of row j and an empty line after every row, also a
/// row without items. With the 2-bit reduction the row size declared is the
/// bytes listed per row, (row units / 8) x 4, and the last line of a row may
/// hold 4 items.
void writeIndexBitmap(ArrayWriter& out, std::string_view symbol, const ImageModel& image,
                      const ConversionOptions& options, std::span<const uint8_t> data);

/// The 16-bit direct colour of one 24 bpp pixel: bit 15 set.
uint16_t rawColor(uint8_t blue, uint8_t green, uint8_t red);

/// Bytes of the raw bitmap buffer, the raw header word included.
uint64_t rawBitmapDataSize(const ImageModel& image, const ConversionOptions& options);

/// Fills `out` (rawBitmapDataSize bytes); with `rawHeader` the first word
/// holds the total number of halfwords, the header's two included.
void convertRawBitmap(const ImageModel& image, const ConversionOptions& options,
                      std::span<uint8_t> out);

/// "const u16 %s[%d*%d + %d] =  {" with width, the row count and 2 or 0; the
/// header halfwords on a line of their own and an empty line; then lines of
/// 8 "0x%04x," items, the comment "j" on the first line of row j, an empty
/// line after every row.
void writeRawBitmap(ArrayWriter& out, std::string_view symbol, const ImageModel& image,
                    const ConversionOptions& options, std::span<const uint8_t> data);

}  // namespace tarn
