#include "tools/tarnunpack/tarnunpack_letters.h"

namespace tarn {
namespace {

// The scanner hands every action the record it was given, which for this
// tool is always an UnpackSettings.
UnpackSettings& unpackSettings(LetterContext& context) {
  return static_cast<UnpackSettings&>(context.settings);
}

void letterChain(LetterContext& context) {
  unpackSettings(context).mode = UnpackMode::kChain;
}
void letterVerify(LetterContext& context) {
  unpackSettings(context).mode = UnpackMode::kVerify;
}
void letterPreview(LetterContext& context) {
  unpackSettings(context).mode = UnpackMode::kPreview;
}
void letterBitmap(LetterContext& context) {
  context.settings.bitmapFormat = 1;
}
void letterNoPalette(LetterContext& context) {
  context.settings.writePalette = 0;
}

// -W and -D take the next word only when it reads a value they accept, like
// -d, -h and -l of the other tools: a refused word stays in place and is then
// examined as an ordinary word, which gives the usage text.
void letterWidth(LetterContext& context) {
  const char* argument = context.peekArgument();
  const int32_t value = argument ? readNumber(argument) : 0;
  if (value >= 1 && static_cast<uint32_t>(value) <= kMaxPreviewWidth) {
    unpackSettings(context).width = static_cast<uint32_t>(value);
    context.takeArgument();
  }
}

void letterDepth(LetterContext& context) {
  const char* argument = context.peekArgument();
  const int32_t value = argument ? readNumber(argument) : 0;
  if (value == 1 || value == 2 || value == 4 || value == 8 || value == 16) {
    unpackSettings(context).depth = static_cast<uint32_t>(value);
    context.takeArgument();
  }
}

}  // namespace

std::span<const LetterEntry> tarnUnpackLetters() {
  static constexpr LetterEntry kLetters[] = {
      {'g', letterPreview}, {'m', letterBitmap}, {'n', letterNoPalette},  {'t', letterChain},
      {'v', letterVerify},  {'D', letterDepth},  {'O', letterOutputName}, {'W', letterWidth},
  };
  return kLetters;
}

}  // namespace tarn
