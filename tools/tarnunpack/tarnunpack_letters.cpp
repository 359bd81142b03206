#include "tools/tarnunpack/tarnunpack_letters.h"

namespace tarn {
namespace {

using Context = LetterContext<UnpackSettings>;

void letterChain(Context& context) {
  context.settings.mode = UnpackMode::chain;
}
void letterVerify(Context& context) {
  context.settings.mode = UnpackMode::verify;
}
void letterPreview(Context& context) {
  context.settings.mode = UnpackMode::preview;
}
void letterBitmap(Context& context) {
  context.settings.bitmapFormat = true;
}
void letterNoPalette(Context& context) {
  context.settings.writePalette = false;
}

// -W and -D take the next word only when it reads a value they accept, like
// -d, -h and -l of the other tools: a refused word stays in place and is then
// examined as an ordinary word, which gives the usage text.
void letterWidth(Context& context) {
  const int32_t value = peekNumber(context);
  if (value >= 1 && static_cast<uint32_t>(value) <= kMaxPreviewWidth) {
    context.settings.width = static_cast<uint32_t>(value);
    context.takeArgument();
  }
}

void letterDepth(Context& context) {
  const int32_t value = peekNumber(context);
  if (value == 1 || value == 2 || value == 4 || value == 8 || value == 16) {
    context.settings.depth = static_cast<uint32_t>(value);
    context.takeArgument();
  }
}

}  // namespace

std::span<const LetterEntry<UnpackSettings>> tarnUnpackLetters() {
  using S = UnpackSettings;
  static constexpr LetterEntry<S> kLetters[] = {
      {'g', letterPreview}, {'m', letterBitmap}, {'n', letterNoPalette},     {'t', letterChain},
      {'v', letterVerify},  {'D', letterDepth},  {'O', letterOutputName<S>}, {'W', letterWidth},
  };
  return kLetters;
}

NameRequest unpackNameRequest(const UnpackSettings& settings, const char* inputWord) {
  NameRequest request;
  request.inputPath = inputWord;
  request.outputNameGiven = settings.outputNameGiven;
  request.outputArgument = settings.outputArgument;
  request.writesOutput = settings.mode == UnpackMode::write || settings.mode == UnpackMode::preview;
  return request;
}

}  // namespace tarn
