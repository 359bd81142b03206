/*
 * Turns the leading digits of a command-line word into a 32-bit number.
 */
#include "frontend/option_scanner.h"

#include <cctype>

namespace tarn {

int32_t readNumber(const char* word) {
  // isspace is undefined for negative char values, hence the unsigned view.
  const unsigned char* c = reinterpret_cast<const unsigned char*>(word);
  while (std::isspace(*c)) ++c;
  bool negative = false;
  if (*c == '+' || *c == '-') negative = *c++ == '-';
  uint32_t value = 0;
  while (*c >= '0' && *c <= '9') value = value * 10 + (*c++ - '0');
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}

}  // namespace tarn
