#include "tools/bmp2tarn/bmp2tarn_letters.h"

namespace tarn {

namespace {

using Context = LetterContext<Bmp2TarnSettings>;

void letterTwoBit(Context& context) {
  context.settings.twoBit = true;
}

// "bm" selects the index bitmap, "bi" binary output; the m or i is then read
// as a letter of its own, without effect.
void letterB(Context& context) {
  switch (context.followingChar()) {
    case 'm':
      context.settings.indexBitmap = true;
      break;
    case 'i':
      context.settings.binaryOutput = true;
      break;
    default:
      break;
  }
}

void letterCharacters(Context& context) {
  context.settings.indexBitmap = false;
}

void letterFlip(Context& context) {
  context.settings.flip = true;
}

void letterNoPalette(Context& context) {
  context.settings.writePalette = false;
}

// Always takes the next word, whatever it reads, as the pixel offset (its low
// 8 bits); "o3" also selects 32-bit words.
void letterOffset(Context& context) {
  if (context.followingChar() == '3') context.settings.word32Output = true;
  const char* argument = context.peekArgument();
  if (argument == nullptr) return;  // nothing left: the usage rule fails
  context.settings.pixelOffset = static_cast<uint8_t>(readNumber(argument));
  context.takeArgument();
}

}  // namespace

std::span<const LetterEntry<Bmp2TarnSettings>> bmp2TarnLetters() {
  using S = Bmp2TarnSettings;
  static constexpr LetterEntry<S> kLetters[] = {
      {'2', letterTwoBit},     {'O', letterOutputName<S>}, {'b', letterB},
      {'c', letterCharacters}, {'d', letterDiff<S>},       {'f', letterFlip},
      {'h', letterHuffman<S>}, {'l', letterLz77<S>},       {'n', letterNoPalette},
      {'o', letterOffset},     {'r', letterRunLength<S>},  {'s', letterShortSymbol<S>},
  };
  return kLetters;
}

}  // namespace tarn
