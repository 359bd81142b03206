#include "image/pixel_rows.h"

#include "image/bmp_run_length.h"

namespace tarn {

namespace {

// The largest colour table a palette is loaded from (8 bits per pixel).
constexpr uint32_t kMaxPaletteEntries = 256;

constexpr uint32_t kCompressionBitFields = 3;
constexpr uint32_t kCompressionAlphaBitFields = 6;

std::string compressionText(uint32_t compression) {
  return "compression " + std::to_string(compression);
}

std::string depthText(uint16_t bitsPerPixel) {
  return std::to_string(bitsPerPixel) + (bitsPerPixel == 1 ? " bit per pixel" : " bits per pixel");
}

}  // namespace

std::string checkPixelFormat(const BmpInfo& info) {
  const uint32_t compression = info.compression;
  // Embedded streams of other image formats (4, 5) and unknown values: the
  // depth field of such files says nothing about the data.
  if (compression > kCompressionBitFields && compression != kCompressionAlphaBitFields) {
    return compressionText(compression) + " is not supported";
  }
  if (!isConvertedDepth(info.bitsPerPixel)) {
    return depthText(info.bitsPerPixel) + " is not supported; only 1, 4, 8 and 24 are converted";
  }
  const bool plain = compression == kCompressionNone;
  const bool runLength = (compression == kCompressionRle8 && info.bitsPerPixel == 8) ||
                         (compression == kCompressionRle4 && info.bitsPerPixel == 4);
  if (!plain && !runLength) {
    return compressionText(compression) + " is not supported at " + depthText(info.bitsPerPixel);
  }
  if (runLength && info.topDown) return "run-length data with top-down rows is not supported";
  return {};
}

PixelRowsResult readPixelRows(std::span<const uint8_t> file, const BmpInfo& info,
                              std::vector<uint8_t>& decoded) {
  PixelRowsResult result;
  if (info.pixelDataOffset > file.size()) {
    result.reason = "the pixel data offset lies beyond the end of the file";
    return result;
  }
  if (info.pixelDataOffset < info.colorTableOffset()) {
    result.reason = "the pixel data begins inside the headers";
    return result;
  }
  // The stored colour table, as far as the colours-used field tells it: the
  // count itself, or the full table when it is 0. A count above the maximum
  // tells nothing (the palette then takes the full table, whatever follows).
  const uint64_t fullTable = hasPalette(info.bitsPerPixel) ? info.paletteEntries : 0;
  const uint64_t maximum = info.paletteEntries;
  if (info.colorsUsed <= maximum) {
    const uint64_t tableEntries = info.colorsUsed == 0 ? fullTable : info.colorsUsed;
    if (info.pixelDataOffset < info.colorTableOffset() + 4 * tableEntries) {
      result.reason = "the pixel data begins inside the colour table";
      return result;
    }
  }
  const std::span<const uint8_t> stored = file.subspan(info.pixelDataOffset);

  if (info.compression != kCompressionNone) {
    result.reason = decodeRunLengthRows(stored, info, decoded);
    if (!result.reason.empty()) return result;
    result.rows = PixelRows{decoded, info.rowStride, info.height, false};
    result.ok = true;
    return result;
  }

  // Every row must hold its pixel bytes; only the last stored row may lack
  // its padding. Checked by division so that absurd sizes cannot overflow:
  // once this holds, height x stride is bounded by the file size, and every
  // buffer derived from the image is too.
  const uint64_t available = stored.size();
  if (info.rowDataBytes > available ||
      info.height - 1 > (available - info.rowDataBytes) / info.rowStride) {
    result.reason = "the file ends before the pixel rows of a " + std::to_string(info.width) + "x" +
                    std::to_string(info.height) + " image at " + depthText(info.bitsPerPixel);
    return result;
  }
  result.rows = PixelRows{stored, info.rowStride, info.height, info.topDown};
  result.ok = true;
  return result;
}

ColorTable readColorTable(std::span<const uint8_t> file, const BmpInfo& info) {
  ColorTable table;
  const uint32_t full = info.paletteEntries;
  table.count = info.colorsUsed > 0 && info.colorsUsed < full ? info.colorsUsed : full;
  const uint64_t start = info.colorTableOffset();
  if (start >= file.size()) return table;
  const uint64_t available = file.size() - start;
  const uint64_t wanted = uint64_t{table.count} * 4;
  table.bytes = file.subspan(start, wanted < available ? wanted : available);
  return table;
}

ImageModel bmpImageModel(const BmpInfo& info, const PixelRows& rows, const ColorTable& colors) {
  ImageModel image;
  image.width = info.width;
  image.height = info.height;
  image.depth = info.bitsPerPixel;
  image.rows = rows;
  image.colors = colors;
  return image;
}

uint64_t bmpAddressedSize(std::span<const uint8_t> prefix) {
  const BmpHeaderResult header = readBmpHeader(prefix);
  if (header.status != HeaderStatus::ok) return 0;
  const BmpInfo& info = header.info;
  if (info.compression != kCompressionNone) return 0;
  // Height and stride are bounded (2^31 rows of at most 2^47 bytes), so the
  // product cannot overflow 64 bits only when checked: saturate instead.
  const uint64_t rows = uint64_t{info.height};
  if (info.rowStride != 0 && rows > (UINT64_MAX - info.pixelDataOffset) / info.rowStride) {
    return UINT64_MAX;
  }
  const uint64_t pixelEnd = info.pixelDataOffset + rows * info.rowStride;
  // The colour table may reach past the pixel data offset when its count
  // field says nothing; the headers themselves must be there in full.
  const uint64_t tableEnd = info.colorTableOffset() + 4 * uint64_t{kMaxPaletteEntries};
  return pixelEnd > tableEnd ? pixelEnd : tableEnd;
}

}  // namespace tarn
