#include "graphics/read_picture.h"

#include "format/refusal.h"
#include "graphics/aseprite_compositor.h"
#include "graphics/aseprite_reader.h"
#include "graphics/bmp_picture.h"
#include "graphics/png_picture.h"

namespace tarn {

namespace {

bool isBmp(std::span<const uint8_t> file) {
  return file.size() >= 2 && file[0] == 'B' && file[1] == 'M';
}

PictureResult readAsepritePicture(std::span<const uint8_t> file, const PictureLimits& limits,
                                  const AsepriteSelection& selection) {
  const AsepriteResult read = readAseprite(file, limits);
  if (!read.ok) return refuse<PictureResult>(read.reason);
  return compositeAsepriteFrame(read.document, selection.frame, selection.layers);
}

}  // namespace

// The Aseprite magic word is tried before "BM": an Aseprite file of 19,778
// bytes starts with "BM", while a BMP with the Aseprite word at offset 4
// would state a size of gigabytes.
std::string_view pictureFormatName(std::span<const uint8_t> file) {
  if (isAseprite(file)) return "Aseprite";
  if (isPng(file)) return "PNG";
  if (isBmp(file)) return "BMP";
  return "";
}

PictureResult readPicture(std::span<const uint8_t> file, const PictureLimits& limits,
                          const AsepriteSelection& selection) {
  if (isAseprite(file)) return readAsepritePicture(file, limits, selection);
  if (isPng(file)) return readPngPicture(file, limits);
  if (isBmp(file)) return readBmpPicture(file, limits);
  return refuse<PictureResult>("not a PNG, BMP or Aseprite file (the first bytes tell)");
}

}  // namespace tarn
