#pragma once
// What Bmp2Tarn's options change in a conversion, as plain values.

#include <cstdint>

namespace tarn {

struct ConversionOptions {
  bool rawHeader = false;     ///< the data starts with a raw header word
  bool flip = false;          ///< complement the pixel bytes
  uint8_t pixelOffset = 0;    ///< shift of pixel values and palette
  uint32_t depthDivisor = 1;  ///< 2: 4-bit pixels reduced to 2 bits (shorter rows elsewhere)
  bool word32 = false;        ///< palette and characters as u32 words
};

}  // namespace tarn
