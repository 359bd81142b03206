#include "tools/tarncomp/tarncomp_letters.h"

namespace tarn {

std::span<const LetterEntry> tarnCompLetters() {
  static constexpr LetterEntry kLetters[] = {
      {'b', letterBinary},    {'d', letterDiff},        {'h', letterHuffman}, {'l', letterLz77},
      {'r', letterRunLength}, {'s', letterShortSymbol}, {'O', letterOutputName},
  };
  return kLetters;
}

}  // namespace tarn
