// Option scanner and name derivation on arbitrary command lines. The input's
// first byte picks the letter table (TarnComp's or Bmp2Tarn's); the rest is
// split at zero bytes into the words of the command line, the first being the
// program name. Every word is a heap block of exactly its length plus the
// terminating zero, and the word array has no terminating null pointer, so a
// read past either end is a sanitizer report.
//
// Properties: the settings only take the values their letters allow; a scan
// that leaves an input path has consumed every word but the program name and
// the last one; the names derived from that path keep their rules (the symbol
// is cut at the last '.', -s leaves no separator, suffixes are appended).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/job_settings.h"
#include "frontend/option_scanner.h"
#include "frontend/output_names.h"
#include "fuzz/fuzz_check.h"
#include "tools/tarncomp/tarncomp_letters.h"
#if TARN_FUZZ_BMP2TARN_LETTERS
#include "tools/bmp2tarn/bmp2tarn_letters.h"
#endif

namespace {

using namespace tarn;

constexpr size_t kMaxWords = 400;  // enough for chains past the 255 stage letters

bool isFlag(int32_t value) {
  return value == 0 || value == 1;
}

void checkSettings(const JobSettings& s, size_t wordCount, bool ok) {
  fuzz::check(s.consumedWords >= 0 && static_cast<size_t>(s.consumedWords) < wordCount,
              "consumedWords outside the command line");
  if (ok) {
    fuzz::check(static_cast<size_t>(s.consumedWords) + 2 == wordCount,
                "the input path is not the last word");
  }
  fuzz::check(s.stageChain.find_first_not_of("dhlr") == std::string::npos,
              "a stage letter other than d, h, l, r");
  fuzz::check(s.diffBits == 8 || s.diffBits == 16, "diffBits neither 8 nor 16");
  fuzz::check(s.huffmanBits == 4 || s.huffmanBits == 8, "huffmanBits neither 4 nor 8");
  fuzz::check(s.lzSearch != 0, "lzSearch 0");
  fuzz::check(isFlag(s.binaryOutput) && isFlag(s.outputNameGiven) && isFlag(s.shortSymbol) &&
                  isFlag(s.rawHeader) && isFlag(s.bitmapFormat) && isFlag(s.flip) &&
                  isFlag(s.writePalette),
              "a flag outside 0 and 1");
  fuzz::check(s.word32Output == 0 || s.word32Output == 32, "word32Output neither 0 nor 32");
  fuzz::check(s.depthDivisor == 1 || s.depthDivisor == 2, "depthDivisor neither 1 nor 2");
}

void checkNames(const JobSettings& s, const std::string& inputPath) {
  OutputNames names;
  names.inputPath = inputPath;
  deriveNames(s, names);
  const std::string source = s.outputNameGiven ? s.outputArgument : inputPath;
  const size_t dot = source.rfind('.');
  const std::string cut = dot == std::string::npos ? source : source.substr(0, dot);
  if (s.outputNameGiven) {
    fuzz::check(names.outputPath == s.outputArgument, "-O path not kept");
  } else {
    fuzz::check(names.outputPath == cut, "derived path is not the input without its extension");
  }
  fuzz::check(cut.ends_with(names.symbolName), "symbol is not the end of the cut path");
  if (s.shortSymbol) {
    fuzz::check(names.symbolName.find_first_of("/\\") == std::string::npos,
                "-s left a separator in the symbol");
  } else {
    fuzz::check(names.symbolName == cut, "symbol is not the cut path");
  }
  fuzz::check(names.baseSymbol == names.symbolName, "baseSymbol differs from the symbol");

  const std::string path = names.outputPath;
  const std::string symbol = names.symbolName;
  std::string suffixes;
  for (const char letter : s.stageChain) {
    const std::string_view suffix = letter == 'd'   ? "_Diff"
                                    : letter == 'r' ? "_RL"
                                    : letter == 'l' ? "_LZ"
                                                    : "_Huff";
    appendStageSuffix(s, names, suffix);
    suffixes += suffix;
  }
  fuzz::check(names.symbolName == symbol + suffixes, "suffixes not appended to the symbol");
  fuzz::check(names.outputPath == (s.outputNameGiven ? path : path + suffixes),
              "suffixes not appended to the derived path (or appended to the -O path)");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::span<const LetterEntry> letters = tarnCompLetters();
#if TARN_FUZZ_BMP2TARN_LETTERS
  if (data[0] & 1) letters = bmp2TarnLetters();
#endif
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

  JobSettings settings;
  const bool ok = scanOptions(line, letters, settings);
  checkSettings(settings, count, ok);
  if (ok) checkNames(settings, words[count - 1]);
  return 0;
}
