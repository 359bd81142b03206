#include "output/element_text.h"

#include <cstdio>

namespace tarn {

std::string elementText(std::span<const uint8_t> bytes, unsigned elementBytes) {
  uint32_t value = 0;
  for (unsigned i = 0; i < elementBytes; ++i) {
    value |= uint32_t{i < bytes.size() ? bytes[i] : uint8_t{0}} << (8 * i);
  }
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*x", static_cast<int>(2 * elementBytes), value);
  return text;
}

}  // namespace tarn
