#include "tools/bmp2tarn/bmp2tarn_letters.h"

#include "frontend/option_scanner.h"

namespace tarn {

namespace {

void letterTwoBit(LetterContext& context) {
  context.settings.depthDivisor = 2;
}

// "bm" selects the index bitmap, "bi" binary output; the m or i is then read
// as a letter of its own, without effect.
void letterB(LetterContext& context) {
  switch (context.followingChar()) {
    case 'm':
      context.settings.bitmapFormat = 1;
      break;
    case 'i':
      context.settings.binaryOutput = 1;
      break;
    default:
      break;
  }
}

void letterCharacters(LetterContext& context) {
  context.settings.bitmapFormat = 0;
}

void letterFlip(LetterContext& context) {
  context.settings.flip = 1;
}

void letterNoPalette(LetterContext& context) {
  context.settings.writePalette = 0;
}

// Always takes the next word, whatever it reads, as the pixel offset (its low
// 8 bits); "o3" also selects 32-bit words.
void letterOffset(LetterContext& context) {
  if (context.followingChar() == '3') context.settings.word32Output = 32;
  const char* argument = context.peekArgument();
  if (argument == nullptr) return;  // nothing left: the usage rule fails
  context.settings.pixelOffset = static_cast<uint8_t>(readNumber(argument));
  context.takeArgument();
}

}  // namespace

std::span<const LetterEntry> bmp2TarnLetters() {
  static constexpr LetterEntry kLetters[] = {
      {'2', letterTwoBit},     {'O', letterOutputName}, {'b', letterB},
      {'c', letterCharacters}, {'d', letterDiff},       {'f', letterFlip},
      {'h', letterHuffman},    {'l', letterLz77},       {'n', letterNoPalette},
      {'o', letterOffset},     {'r', letterRunLength},  {'s', letterShortSymbol},
  };
  return kLetters;
}

}  // namespace tarn
