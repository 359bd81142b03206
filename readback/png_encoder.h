#pragma once
// PNG files of RGBA pictures, for previews: 8 bits a component, no
// interlacing, written into memory through libpng.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tarn {

struct PngResult {
  bool ok = false;
  std::string reason;         ///< libpng's message, when !ok
  std::vector<uint8_t> file;  ///< the whole PNG file
};

/// The PNG file of a width x height picture whose `rgba` holds 4 bytes a
/// pixel, rows from the top.
PngResult encodePng(uint32_t width, uint32_t height, std::span<const uint8_t> rgba);

}  // namespace tarn
