#pragma once
// The text of one array element in the modern text forms.

#include <cstdint>
#include <span>
#include <string>

namespace tarn {

/// "0x" and 2, 4 or 8 lower-case hex digits: the element of `elementBytes`
/// bytes built little-endian from the start of `bytes`, missing bytes taken as 0.
std::string elementText(std::span<const uint8_t> bytes, unsigned elementBytes);

}  // namespace tarn
