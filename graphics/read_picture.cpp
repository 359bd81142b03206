#include "graphics/read_picture.h"

#include "format/refusal.h"
#include "graphics/bmp_picture.h"
#include "graphics/png_picture.h"

namespace tarn {

namespace {

bool isBmp(std::span<const uint8_t> file) {
  return file.size() >= 2 && file[0] == 'B' && file[1] == 'M';
}

}  // namespace

std::string_view pictureFormatName(std::span<const uint8_t> file) {
  if (isPng(file)) return "PNG";
  if (isBmp(file)) return "BMP";
  return "";
}

PictureResult readPicture(std::span<const uint8_t> file, const PictureLimits& limits) {
  if (isPng(file)) return readPngPicture(file, limits);
  if (isBmp(file)) return readBmpPicture(file, limits);
  return refuse<PictureResult>("neither a PNG nor a BMP file (the first bytes tell)");
}

}  // namespace tarn
