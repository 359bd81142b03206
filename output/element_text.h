#pragma once
// The text of one array element in the modern text forms.

#include <cstdint>
#include <span>
#include <string>

namespace tarn {

/// Appends "0x" and 2, 4 or 8 lower-case hex digits: the element of
/// `elementBytes` bytes built little-endian from the start of `bytes`,
/// missing bytes taken as 0. Written digit by digit: a megabyte of tiles is a
/// million elements, and formatting each through printf cost most of a run.
void appendElementText(std::string& text, std::span<const uint8_t> bytes, unsigned elementBytes);

/// The same text as a string of its own.
std::string elementText(std::span<const uint8_t> bytes, unsigned elementBytes);

}  // namespace tarn
