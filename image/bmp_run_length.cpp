#include "image/bmp_run_length.h"

#include <new>

namespace tarn {

namespace {

// Writes decoded pixels into plain rows. x and y are the pixel position, y
// counted from the bottom row (the first one stored). The position may stand
// just past the right edge (x == width) or just above the top (y == height),
// where no pixel can be set; every write is checked against the picture.
class RowWriter {
 public:
  RowWriter(const BmpInfo& info, std::vector<uint8_t>& rows) : info_(info), rows_(rows) {}

  uint32_t x = 0;
  uint32_t y = 0;

  // True when `count` pixels fit from the position rightwards in a row of the picture.
  bool fits(uint32_t count) const { return y < info_.height && count <= info_.width - x; }

  void put(uint8_t value) {
    const uint64_t rowStart = uint64_t{y} * info_.rowStride;
    if (info_.bitsPerPixel == 8) {
      rows_[rowStart + x] = value;
    } else {
      uint8_t& byte = rows_[rowStart + x / 2];
      // The leftmost pixel of a byte is its high nibble.
      byte = (x % 2 == 0) ? static_cast<uint8_t>((byte & 0x0F) | value << 4)
                          : static_cast<uint8_t>((byte & 0xF0) | value);
    }
    ++x;
  }

 private:
  const BmpInfo& info_;
  std::vector<uint8_t>& rows_;
};

std::string broken(size_t at, const char* what) {
  return "run-length data broken at pixel data byte " + std::to_string(at) + ": " + what;
}

}  // namespace

std::string decodeRunLengthRows(std::span<const uint8_t> stream, const BmpInfo& info,
                                std::vector<uint8_t>& rows) {
  if (info.rowStride != 0 && info.height > kMaxDecodedImageBytes / info.rowStride) {
    return "the run-length data would decode to an image above 64 MiB";
  }
  try {
    rows.assign(info.rowStride * info.height, 0);
  } catch (const std::bad_alloc&) {
    return "not enough memory for the decoded run-length data";
  }

  const bool nibbles = info.bitsPerPixel == 4;
  RowWriter out(info, rows);
  size_t at = 0;
  for (;;) {
    if (stream.size() - at < 2) return broken(at, "the data ends before its end code");
    const size_t code = at;
    const uint8_t count = stream[at];
    const uint8_t value = stream[at + 1];
    at += 2;
    if (count > 0) {
      if (!out.fits(count)) return broken(code, "a run leaves the picture");
      for (uint32_t i = 0; i < count; ++i) {
        out.put(nibbles ? static_cast<uint8_t>(i % 2 == 0 ? value >> 4 : value & 0x0F) : value);
      }
      continue;
    }
    switch (value) {
      case 0:  // end of line
        if (out.y >= info.height) return broken(code, "an end of line passes the top row");
        out.x = 0;
        ++out.y;
        break;
      case 1:  // end of bitmap
        return {};
      case 2: {  // delta
        if (stream.size() - at < 2) return broken(code, "the data ends inside a delta");
        const uint8_t dx = stream[at];
        const uint8_t dy = stream[at + 1];
        at += 2;
        if (dx > info.width - out.x || dy > info.height - out.y) {
          return broken(code, "a delta leaves the picture");
        }
        out.x += dx;
        out.y += dy;
        break;
      }
      default: {  // absolute run of `value` pixels
        const size_t bytes = nibbles ? (value + 1u) / 2 : value;
        if (stream.size() - at < bytes) return broken(code, "the data ends inside a literal run");
        if (!out.fits(value)) return broken(code, "a literal run leaves the picture");
        for (uint32_t i = 0; i < value; ++i) {
          const uint8_t byte = stream[at + (nibbles ? i / 2 : i)];
          out.put(nibbles ? static_cast<uint8_t>(i % 2 == 0 ? byte >> 4 : byte & 0x0F) : byte);
        }
        // Literal runs are padded to an even number of bytes; a missing pad
        // byte at the very end shows as a missing end code.
        at += bytes + bytes % 2;
        if (at > stream.size()) at = stream.size();
        break;
      }
    }
  }
}

}  // namespace tarn
