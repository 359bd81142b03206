/*
 * Holds the default line splitter, which forwards to the subclass's items and endLine, and a
 * hexadecimal formatter.
 */
#include "output/array_writer.h"

#include <algorithm>
#include <cstdio>

namespace tarn {

void ArrayWriter::itemLines(std::span<const uint8_t> bytes, size_t perLine) {
  // `perLine` must be above 0, or `bytes` never shrinks.
  while (!bytes.empty()) {
    const size_t count = std::min(bytes.size(), perLine);
    items(bytes.first(count));
    endLine();
    bytes = bytes.subspan(count);
  }
}

std::string hexNumber(uint64_t value) {
  char text[24];
  const int length =
      std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
  return std::string(text, static_cast<size_t>(length));
}

}  // namespace tarn
