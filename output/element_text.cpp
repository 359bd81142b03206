#include "output/element_text.h"

namespace tarn {

void appendElementText(std::string& text, std::span<const uint8_t> bytes, unsigned elementBytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  text += "0x";
  // Most significant byte first: the last byte of the element.
  for (unsigned i = elementBytes; i-- > 0;) {
    const uint8_t value = i < bytes.size() ? bytes[i] : uint8_t{0};
    text += kDigits[value >> 4];
    text += kDigits[value & 15];
  }
}

std::string elementText(std::span<const uint8_t> bytes, unsigned elementBytes) {
  std::string text;
  appendElementText(text, bytes, elementBytes);
  return text;
}

}  // namespace tarn
