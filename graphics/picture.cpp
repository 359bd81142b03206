/*
 * Recognises an image file by its first bytes, passes it to the PNG or BMP reader, and provides
 * the size check against PictureLimits.
 */
#include "graphics/picture.h"

#include "graphics/bmp_picture.h"
#include "graphics/png_picture.h"

namespace tarn {

namespace {

bool isBmp(std::span<const uint8_t> file) {
  // The length is tested first, so a file of 0 or 1 bytes is never read past its end.
  return file.size() >= 2 && file[0] == 'B' && file[1] == 'M';
}

}  // namespace

std::string_view pictureFormatName(std::span<const uint8_t> file) {
  if (isPng(file)) return "PNG";
  if (isBmp(file)) return "BMP";
  return "";
}

std::string checkPictureSize(uint64_t width, uint64_t height, const PictureLimits& limits) {
  // The sides are tested before the product, which therefore cannot overflow 64 bits. By default
  // 8192x8192 just passes, while 16384x16384 fails on the pixel count alone.
  if (width <= limits.maxSide && height <= limits.maxSide && width * height <= limits.maxPixels) {
    return {};
  }
  return "a " + std::to_string(width) + "x" + std::to_string(height) +
         " picture is larger than the tool reads (" + std::to_string(limits.maxSide) +
         " pixels a side, " + std::to_string(limits.maxPixels) + " in all)";
}

PictureResult readPicture(std::span<const uint8_t> file, const PictureLimits& limits) {
  if (isPng(file)) return readPngPicture(file, limits);
  if (isBmp(file)) return readBmpPicture(file, limits);
  PictureResult result;
  result.reason = "neither a PNG nor a BMP file (the first bytes tell)";
  return result;
}

}  // namespace tarn
