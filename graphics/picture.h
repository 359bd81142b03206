#pragma once
// A picture as read from an image file, before any conversion: its size and
// either palette indices with the palette as stored, or 8-bit RGBA pixels;
// the limits every picture reader checks, and a reader's result. The readers
// (one per file format) include this; read_picture.h picks one by the file's
// first bytes.

#include <cstdint>
#include <string>
#include <vector>

namespace tarn {

/// One colour, 8 bits a component; alpha 0 is fully transparent.
struct Rgba {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  uint8_t alpha = 255;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

enum class PictureKind { indexed, trueColor };

/// Pixels are stored row by row from the top, left pixel first: index
/// y * width + x. Only the vectors of the picture's kind are filled.
struct Picture {
  uint32_t width = 0;
  uint32_t height = 0;
  PictureKind kind = PictureKind::trueColor;
  /// Bits per pixel of the source file: 1, 2, 4 or 8 for indexed pictures;
  /// 16, 24, 32 or 48, 64 (PNG with 16-bit channels) for true colour; grey
  /// PNGs count their channels (1 to 16 bits grey, 16 or 32 grey + alpha).
  uint16_t sourceBits = 0;
  /// Indexed: one index a pixel. Every index is below palette.size().
  std::vector<uint8_t> indices;
  /// Indexed: the palette in its stored order, with alpha from a PNG's tRNS
  /// chunk (opaque elsewhere). Entries that pixels use beyond the stored
  /// table (a short BMP colour table, a PNG index past its palette) are
  /// appended as opaque black, so that every index has an entry.
  std::vector<Rgba> palette;
  /// True colour: one colour a pixel. PNG channels of 16 bits keep their
  /// high byte; grey becomes equal red, green and blue; a PNG tRNS colour
  /// becomes alpha 0; pixels without alpha are opaque.
  std::vector<Rgba> pixels;
};

/// Limits checked before the pixels are allocated.
struct PictureLimits {
  uint32_t maxSide = 16384;                ///< widest and highest picture, pixels
  uint64_t maxPixels = uint64_t{1} << 26;  ///< width x height (64 Mi: 256 MiB as RGBA)
  /// Largest PNG chunk libpng keeps in memory. Text and colour profile
  /// chunks are skipped unread, so none of them can inflate to gigabytes;
  /// image data is bounded by the sides and pixel count above.
  uint64_t maxChunkBytes = uint64_t{8} << 20;
};

/// Empty text when a picture of width x height pixels is within `limits`,
/// else the reason, with the size and the limits.
std::string checkPictureSize(uint64_t width, uint64_t height, const PictureLimits& limits);

struct PictureResult {
  bool ok = false;
  Picture picture;     ///< when ok
  std::string reason;  ///< when !ok: one clause, no path, no line end
};

}  // namespace tarn
