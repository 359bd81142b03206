/*
 * Pairs each option letter with its handler for TarnCompSettings; the table is static, so the
 * returned span stays valid after the call.
 */
#include "tools/tarncomp/tarncomp_letters.h"

namespace tarn {

std::span<const LetterEntry<TarnCompSettings>> tarnCompLetters() {
  using S = TarnCompSettings;
  static constexpr LetterEntry<S> kLetters[] = {
      {'b', letterBinary<S>},     {'d', letterDiff<S>},      {'h', letterHuffman<S>},
      {'l', letterLz77<S>},       {'r', letterRunLength<S>}, {'s', letterShortSymbol<S>},
      {'O', letterOutputName<S>},
  };
  return kLetters;
}

}  // namespace tarn
