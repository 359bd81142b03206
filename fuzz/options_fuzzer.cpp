// Option scanner and name derivation on arbitrary command lines. The input's
// first byte picks the tool (TarnComp, Bmp2Tarn or TarnUnpack), whose
// settings type and letter table the scanner is run with; the rest is
// split at zero bytes into the words of the command line, the first being the
// program name. Every word is a heap block of exactly its length plus the
// terminating zero, and the word array has no terminating null pointer, so a
// read past either end is a sanitizer report.
//
// Properties: the settings only take the values their letters allow; a scan
// that leaves an input path has consumed every word but the program name and
// the last one; the names derived from that path keep their rules (the symbol
// is cut at the last '.', -s leaves no separator, suffixes are appended) and
// read back into the same chain.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "format/stages.h"
#include "frontend/option_scanner.h"
#include "frontend/output_names.h"
#include "frontend/settings.h"
#include "fuzz/fuzz_check.h"
#include "tools/bmp2tarn/bmp2tarn_letters.h"
#include "tools/tarncomp/tarncomp_letters.h"
#include "tools/tarnunpack/tarnunpack_letters.h"

namespace {

using namespace tarn;

constexpr size_t kMaxWords = 400;  // enough for chains past the 255 stage letters

void checkCommon(const CommonSettings& s, size_t wordCount, bool ok) {
  fuzz::check(s.consumedWords >= 0 && static_cast<size_t>(s.consumedWords) < wordCount,
              "consumedWords outside the command line");
  if (ok) {
    fuzz::check(static_cast<size_t>(s.consumedWords) + 2 == wordCount,
                "the input path is not the last word");
  }
}

void checkEncode(const EncodeSettings& s) {
  fuzz::check(s.stageChain.find_first_not_of("dhlr") == std::string::npos,
              "a stage letter other than d, h, l, r");
  fuzz::check(s.diffBits == 8 || s.diffBits == 16, "diffBits neither 8 nor 16");
  fuzz::check(s.huffmanBits == 4 || s.huffmanBits == 8, "huffmanBits neither 4 nor 8");
  fuzz::check(s.lzSearch != 0, "lzSearch 0");
}

void checkNames(const CommonSettings& common, const EncodeSettings& s,
                const std::string& inputPath) {
  NameRequest request;
  request.inputPath = inputPath;
  request.outputNameGiven = common.outputNameGiven;
  request.outputArgument = common.outputArgument;
  request.shortSymbol = s.shortSymbol;
  request.stages = s.stageChain;
  request.extension = ".c";
  const NamesResult result = deriveOutputNames(request);
  const size_t lastDot = inputPath.rfind('.');
  const bool dotInDirectory =
      lastDot != std::string::npos && inputPath.find_first_of("/\\", lastDot) != std::string::npos;
  fuzz::check(result.ok == (common.outputNameGiven || !dotInDirectory),
              "refused a name with its last '.' in the file name, or the other way round");
  if (!result.ok) return;
  const OutputNames& names = result.names;

  const std::string source = common.outputNameGiven ? common.outputArgument : inputPath;
  const size_t dot = source.rfind('.');
  const std::string cut = dot == std::string::npos ? source : source.substr(0, dot);
  std::string suffixes;
  for (const char letter : s.stageChain) suffixes += stageByLetter(letter)->suffix;
  if (common.outputNameGiven) {
    fuzz::check(names.outputPath == common.outputArgument, "-O path not kept");
  } else {
    fuzz::check(names.outputPath == cut + suffixes + ".c",
                "derived path is not the input without its extension, plus the suffixes");
  }
  fuzz::check(cut.ends_with(names.baseSymbol), "symbol is not the end of the cut path");
  if (s.shortSymbol) {
    fuzz::check(names.baseSymbol.find_first_of("/\\") == std::string::npos,
                "-s left a separator in the symbol");
  } else {
    fuzz::check(names.baseSymbol == cut, "symbol is not the cut path");
  }
  fuzz::check(names.symbolName == names.baseSymbol + suffixes,
              "suffixes not appended to the symbol");
  std::string outermostFirst(s.stageChain.rbegin(), s.stageChain.rend());
  fuzz::check(readNameRecord(names.symbolName).stages.starts_with(outermostFirst),
              "the stages read back from the symbol are not the chain");
}

template <typename Settings>
Settings scan(std::span<const char* const> line, std::span<const LetterEntry<Settings>> letters,
              bool& ok) {
  Settings settings;
  ok = scanOptions(line, letters, settings);
  checkCommon(settings, line.size(), ok);
  return settings;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::vector<std::unique_ptr<char[]>> storage;
  const char* text = reinterpret_cast<const char*>(data + 1);
  const size_t length = size - 1;
  size_t start = 0;
  while (start <= length && storage.size() < kMaxWords) {
    const void* zero = std::memchr(text + start, 0, length - start);
    const size_t end = zero ? static_cast<size_t>(static_cast<const char*>(zero) - text) : length;
    auto word = std::make_unique<char[]>(end - start + 1);
    std::memcpy(word.get(), text + start, end - start);
    word[end - start] = '\0';
    storage.push_back(std::move(word));
    start = end + 1;
  }
  const size_t count = storage.size();
  const auto words = std::make_unique<const char*[]>(count);
  for (size_t i = 0; i < count; ++i) words[i] = storage[i].get();
  const std::span<const char* const> line(words.get(), count);

  for (size_t i = 0; i < count; ++i) readNumber(words[i]);

  bool ok = false;
  switch (data[0] % 3) {
    case 0: {
      const TarnCompSettings s = scan(line, tarnCompLetters(), ok);
      checkEncode(s);
      if (ok) checkNames(s, s, words[count - 1]);
      break;
    }
    case 1: {
      const Bmp2TarnSettings s = scan(line, bmp2TarnLetters(), ok);
      checkEncode(s);
      if (ok) checkNames(s, s, words[count - 1]);
      break;
    }
    default: {
      const UnpackSettings s = scan(line, tarnUnpackLetters(), ok);
      fuzz::check(s.width <= kMaxPreviewWidth, "-W above its limit");
      fuzz::check(s.depth == 0 || s.depth == 1 || s.depth == 2 || s.depth == 4 || s.depth == 8 ||
                      s.depth == 16,
                  "-D outside 1, 2, 4, 8, 16");
      break;
    }
  }
  return 0;
}
