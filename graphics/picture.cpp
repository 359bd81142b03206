/*
 * Compares a picture's sides, then its pixel count, with the caller's limits and words the
 * refusal.
 */
#include "graphics/picture.h"

namespace tarn {

std::string checkPictureSize(uint64_t width, uint64_t height, const PictureLimits& limits) {
  // Sides first: once both fit the 32-bit maxSide, their 64-bit product cannot wrap round to a
  // small count.
  if (width <= limits.maxSide && height <= limits.maxSide && width * height <= limits.maxPixels) {
    return {};
  }
  return "a " + std::to_string(width) + "x" + std::to_string(height) +
         " picture is larger than the tool reads (" + std::to_string(limits.maxSide) +
         " pixels a side, " + std::to_string(limits.maxPixels) + " in all)";
}

}  // namespace tarn
