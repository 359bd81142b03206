#pragma once
// Reading back the GNU assembly that `tarn gfx` and `tarn pack` write: labels
// followed by .byte, .hword/.short/.2byte/.half and .word/.long/.4byte/.int
// lines, whose items are stored little-endian as the handheld reads them.
// Comments ("/* */" across lines; '@' and "//" to the end of the line) and
// lines that start with '#' are passed over, and so is every other directive.
// Items are literals of the modern reader (see readSignedItem).

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tarn {

struct AsmArraysResult {
  bool ok = false;
  std::string reason;  ///< "line N: ...", when !ok
  /// The bytes of the data lines after each label up to the next label; a
  /// label given twice goes on where it stopped.
  std::map<std::string, std::vector<uint8_t>> labels;
};

AsmArraysResult readAsmArrays(std::string_view text);

}  // namespace tarn
