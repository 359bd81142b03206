#pragma once
// What the round-trip tests share: running the real `tarn` in a temporary
// directory, and reading the PNG previews of `tarn unpack` back into RGBA
// pixels through libpng's own reader, independent of the project's.

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace tarn::test {

struct RgbaPicture {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba;  ///< 4 bytes a pixel, rows from the top

  const uint8_t* at(uint32_t x, uint32_t y) const { return &rgba[(size_t{y} * width + x) * 4]; }
};

/// The pixels of a PNG file as RGBA, or a picture of 0x0 when libpng refuses it.
inline RgbaPicture readRgbaPng(const Bytes& file) {
  RgbaPicture picture;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return picture;
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return picture;
  }
  picture.width = image.width;
  picture.height = image.height;
  picture.rgba = std::move(pixels);
  return picture;
}

/// Runs `tarn` with `args` in `dir`.
inline RunResult runTarn(const TempDir& dir, const std::vector<std::string>& args) {
  return runTool(TARN_PATH, args, dir.path());
}

/// The command line for messages.
inline std::string joined(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& a : args) text += (text.empty() ? "" : " ") + a;
  return text;
}

}  // namespace tarn::test
