#include "frontend/option_scanner.h"

#include <cctype>

namespace tarn {

int32_t readNumber(const char* word) {
  const unsigned char* c = reinterpret_cast<const unsigned char*>(word);
  while (std::isspace(*c)) ++c;
  bool negative = false;
  if (*c == '+' || *c == '-') negative = *c++ == '-';
  uint32_t value = 0;
  while (*c >= '0' && *c <= '9') value = value * 10 + (*c++ - '0');
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}

bool scanOptions(std::span<const char* const> words, std::span<const LetterEntry> letters,
                 JobSettings& settings) {
  const size_t last = words.size() - 1;  // index of the last word, the input path
  size_t cursor = 1;
  while (cursor < last) {
    const std::string_view word = words[cursor];
    if (word.empty() || word[0] != '-') return false;
    ++settings.consumedWords;
    LetterContext context(settings, words, cursor + 1);
    context.word = word;
    for (size_t i = 1; i < word.size(); ++i) {
      context.letterIndex = i;
      for (const LetterEntry& entry : letters) {
        if (entry.letter == word[i]) {
          entry.action(context);
          break;
        }
      }
    }
    cursor = context.nextWord();
  }
  // The program name and the input path must remain after the consumed words.
  return static_cast<long>(words.size()) - settings.consumedWords >= 2;
}

void letterOutputName(LetterContext& context) {
  const char* argument = context.peekArgument();
  if (argument == nullptr) return;  // nothing left: the usage rule fails
  context.settings.outputArgument = argument;
  context.settings.outputNameGiven = 1;
  context.takeArgument();
}

void letterShortSymbol(LetterContext& context) { context.settings.shortSymbol = 1; }

void letterRunLength(LetterContext& context) { context.settings.stageChain += 'r'; }

void letterBinary(LetterContext& context) { context.settings.binaryOutput = 1; }

void letterDiff(LetterContext& context) {
  context.settings.stageChain += 'd';
  const char* argument = context.peekArgument();
  const int32_t value = argument ? readNumber(argument) : 0;
  if (value == 8 || value == 16) {
    context.settings.diffBits = value;
    context.takeArgument();
  } else {
    context.settings.diffBits = 8;
  }
}

void letterHuffman(LetterContext& context) {
  const char* argument = context.peekArgument();
  const int32_t value = argument ? readNumber(argument) : 0;
  if (value == 4 || value == 8) {
    context.settings.stageChain += 'h';
    context.settings.huffmanBits = value;
    context.takeArgument();
  } else {
    context.settings.rawHeader = 1;
  }
}

void letterLz77(LetterContext& context) {
  context.settings.stageChain += 'l';
  const char* argument = context.peekArgument();
  const int32_t value = argument ? readNumber(argument) : 0;
  if (value != 0) {
    context.settings.lzSearch = value;
    context.takeArgument();
  } else {
    context.settings.lzSearch = 1;
  }
}

}  // namespace tarn
