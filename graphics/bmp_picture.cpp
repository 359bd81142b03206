// BMP files as pictures. Rows are located as the file stores them (bottom
// up, or top down for a negative height), each read over its whole width.
//
// Bit fields (16 and 32 bpp): each channel is (pixel & mask) >> shift, a
// value of n bits widened to 8 by repeating its bits from the top (5 bits
// v give v << 3 | v >> 2), or narrowed to its upper 8 bits; so the 15-bit
// conversion of a 5-bit channel gives back exactly its 5 bits. Masks lie at
// file offset 54: inside information headers of 52 bytes and more, right
// after a 40-byte header otherwise (12 bytes, 16 with the alpha kind).

#include "graphics/bmp_picture.h"

#include <bit>
#include <new>

#include "format/refusal.h"
#include "image/bmp_header.h"
#include "image/bmp_run_length.h"

namespace tarn {

namespace {

constexpr uint32_t kCompressionBitFields = 3;
constexpr uint32_t kCompressionAlphaBitFields = 6;
constexpr size_t kMaskOffset = 54;

uint32_t readU32(std::span<const uint8_t> file, size_t offset) {
  return uint32_t{file[offset]} | uint32_t{file[offset + 1]} << 8 |
         uint32_t{file[offset + 2]} << 16 | uint32_t{file[offset + 3]} << 24;
}

std::string depthText(uint16_t bitsPerPixel) {
  return std::to_string(bitsPerPixel) + (bitsPerPixel == 1 ? " bit per pixel" : " bits per pixel");
}

// One channel of a bit-field pixel.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  int bits = 0;

  uint8_t read(uint32_t pixel) const {
    if (bits == 0) return 0;
    const uint32_t value = (pixel & mask) >> shift;
    if (bits >= 8) return static_cast<uint8_t>(value >> (bits - 8));
    uint32_t wide = 0;
    for (int filled = 0; filled < 8; filled += bits) wide = wide << bits | value;
    // The loop filled a multiple of `bits` >= 8; keep the top 8 of them.
    const int total = (8 + bits - 1) / bits * bits;
    return static_cast<uint8_t>(wide >> (total - 8));
  }
};

// Empty text when the mask is one run of set bits (or 0).
std::string makeChannel(uint32_t mask, Channel& channel) {
  channel.mask = mask;
  if (mask == 0) return {};
  channel.shift = std::countr_zero(mask);
  const uint32_t run = mask >> channel.shift;
  if ((run & (run + 1)) != 0)
    return "bit field mask " + std::to_string(mask) + " is not contiguous";
  channel.bits = std::popcount(run);
  return {};
}

struct BitFields {
  Channel red, green, blue, alpha;
  bool hasAlpha = false;
};

std::string readBitFields(std::span<const uint8_t> file, const BmpInfo& info, BitFields& fields) {
  uint32_t masks[4] = {0, 0, 0, 0};
  if (info.compression == kCompressionNone) {
    if (info.bitsPerPixel == 16) {
      masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    } else {
      masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
    }
  } else {
    const bool alphaStored =
        info.headerSize >= 56 || info.compression == kCompressionAlphaBitFields;
    const size_t count = alphaStored ? 4 : 3;
    if (file.size() < kMaskOffset + 4 * count) return "the file ends inside its bit field masks";
    for (size_t i = 0; i < count; ++i) masks[i] = readU32(file, kMaskOffset + 4 * i);
  }
  for (std::string reason :
       {makeChannel(masks[0], fields.red), makeChannel(masks[1], fields.green),
        makeChannel(masks[2], fields.blue), makeChannel(masks[3], fields.alpha)}) {
    if (!reason.empty()) return reason;
  }
  fields.hasAlpha = masks[3] != 0;
  return {};
}

// The colour table as stored: colours-used entries, the full table when
// that field is 0 or above the maximum.
std::string readColorTable(std::span<const uint8_t> file, const BmpInfo& info,
                           std::vector<Rgba>& palette) {
  const uint32_t full = uint32_t{1} << info.bitsPerPixel;
  const uint32_t entries = info.colorsUsed > 0 && info.colorsUsed <= full ? info.colorsUsed : full;
  const uint64_t start = info.colorTableOffset();
  if (start + uint64_t{entries} * 4 > file.size()) return "the file ends inside its colour table";
  palette.resize(entries);
  for (uint32_t k = 0; k < entries; ++k) {
    const uint8_t* entry = file.data() + start + uint64_t{k} * 4;
    palette[k] = Rgba{entry[2], entry[1], entry[0], 255};
  }
  return {};
}

std::string checkFormat(const BmpInfo& info) {
  const uint16_t bpp = info.bitsPerPixel;
  const uint32_t compression = info.compression;
  const bool known = bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
  if (compression > kCompressionBitFields && compression != kCompressionAlphaBitFields) {
    return "compression " + std::to_string(compression) + " is not supported";
  }
  if (!known) return depthText(bpp) + " is not read; 1, 4, 8, 16, 24 and 32 are";
  const bool fine =
      compression == kCompressionNone || (compression == kCompressionRle8 && bpp == 8) ||
      (compression == kCompressionRle4 && bpp == 4) ||
      ((compression == kCompressionBitFields || compression == kCompressionAlphaBitFields) &&
       (bpp == 16 || bpp == 32));
  if (!fine)
    return "compression " + std::to_string(compression) + " is not supported at " + depthText(bpp);
  const bool runLength = compression == kCompressionRle8 || compression == kCompressionRle4;
  if (runLength && info.topDown) return "run-length data with top-down rows is not supported";
  return {};
}

// Stored rows: `data` from the first stored row on, `stride` bytes apart.
struct Rows {
  std::span<const uint8_t> data;
  uint64_t stride = 0;
  uint32_t height = 0;
  bool topDown = false;

  // Row k from the top; the caller has checked its pixel bytes are there.
  const uint8_t* row(uint32_t k) const {
    return data.data() + (topDown ? k : height - 1 - k) * stride;
  }
};

void readIndexedRows(const Rows& rows, const BmpInfo& info, Picture& picture) {
  const uint16_t bpp = info.bitsPerPixel;
  uint8_t* out = picture.indices.data();
  for (uint32_t y = 0; y < info.height; ++y) {
    const uint8_t* in = rows.row(y);
    for (uint32_t x = 0; x < info.width; ++x) {
      switch (bpp) {
        case 1:
          *out++ = (in[x / 8] >> (7 - x % 8)) & 1;
          break;
        case 4:
          *out++ = (in[x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
          break;
        default:
          *out++ = in[x];
          break;
      }
    }
  }
}

void readTrueColorRows(const Rows& rows, const BmpInfo& info, const BitFields& fields,
                       Picture& picture) {
  Rgba* out = picture.pixels.data();
  for (uint32_t y = 0; y < info.height; ++y) {
    const uint8_t* in = rows.row(y);
    for (uint32_t x = 0; x < info.width; ++x, ++out) {
      if (info.bitsPerPixel == 24) {
        const uint8_t* p = in + uint64_t{x} * 3;
        *out = Rgba{p[2], p[1], p[0], 255};
        continue;
      }
      const uint32_t pixel = info.bitsPerPixel == 16
                                 ? uint32_t{in[2 * x]} | uint32_t{in[2 * x + 1]} << 8
                                 : uint32_t{in[4 * x]} | uint32_t{in[4 * x + 1]} << 8 |
                                       uint32_t{in[4 * x + 2]} << 16 |
                                       uint32_t{in[4 * x + 3]} << 24;
      *out = Rgba{fields.red.read(pixel), fields.green.read(pixel), fields.blue.read(pixel),
                  fields.hasAlpha ? fields.alpha.read(pixel) : uint8_t{255}};
    }
  }
}

}  // namespace

PictureResult readBmpPicture(std::span<const uint8_t> file, const PictureLimits& limits) {
  const BmpHeaderResult header = readBmpHeader(file);
  if (header.status == HeaderStatus::notBmp) return refuse<PictureResult>("not a BMP file");
  if (header.status != HeaderStatus::ok) return refuse<PictureResult>(header.reason);
  const BmpInfo& info = header.info;
  if (std::string reason = checkFormat(info); !reason.empty()) return refuse<PictureResult>(reason);
  const uint64_t pixels = uint64_t{info.width} * info.height;
  if (std::string reason = checkPictureSize(info.width, info.height, limits); !reason.empty()) {
    return refuse<PictureResult>(reason);
  }
  if (info.pixelDataOffset > file.size()) {
    return refuse<PictureResult>("the pixel data offset lies beyond the end of the file");
  }

  PictureResult result;
  Picture& picture = result.picture;
  picture.width = info.width;
  picture.height = info.height;
  picture.sourceBits = info.bitsPerPixel;
  const bool indexed = info.bitsPerPixel <= 8;
  BitFields fields;
  if (indexed) {
    if (std::string reason = readColorTable(file, info, picture.palette); !reason.empty()) {
      return refuse<PictureResult>(reason);
    }
  } else if (info.bitsPerPixel != 24) {
    if (std::string reason = readBitFields(file, info, fields); !reason.empty()) {
      return refuse<PictureResult>(reason);
    }
  }

  std::vector<uint8_t> decoded;
  Rows rows{file.subspan(info.pixelDataOffset), info.rowStride, info.height, info.topDown};
  if (info.compression == kCompressionRle8 || info.compression == kCompressionRle4) {
    std::string reason = decodeRunLengthRows(rows.data, info, decoded);
    if (!reason.empty()) return refuse<PictureResult>(reason);
    rows.data = decoded;
    rows.topDown = false;
  } else {
    // Every row must hold its pixel bytes; only the last stored row may lack
    // its padding. Divided, so that absurd sizes cannot overflow.
    const uint64_t available = rows.data.size();
    if (info.rowDataBytes > available ||
        info.height - 1 > (available - info.rowDataBytes) / info.rowStride) {
      return refuse<PictureResult>("the file ends before the pixel rows of a " +
                                   std::to_string(info.width) + "x" + std::to_string(info.height) +
                                   " image at " + depthText(info.bitsPerPixel));
    }
  }

  try {
    if (indexed) {
      picture.kind = PictureKind::indexed;
      picture.indices.resize(pixels);
      readIndexedRows(rows, info, picture);
      uint8_t highest = 0;
      for (const uint8_t index : picture.indices) highest = index > highest ? index : highest;
      if (picture.palette.size() <= highest) picture.palette.resize(size_t{highest} + 1, Rgba{});
    } else {
      picture.kind = PictureKind::trueColor;
      picture.pixels.resize(pixels);
      readTrueColorRows(rows, info, fields, picture);
    }
  } catch (const std::bad_alloc&) {
    return refuse<PictureResult>("out of memory for a " + std::to_string(info.width) + "x" +
                                 std::to_string(info.height) + " picture");
  }
  result.ok = true;
  return result;
}

}  // namespace tarn
