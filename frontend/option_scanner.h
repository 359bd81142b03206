#pragma once
// The option-word scanner shared by the compatible tools. Words before the
// last one must be option words ("-" followed by letters); each letter is
// looked up in the tool's letter table. A letter may take the next word of
// the command line as its argument. The last word is never read as an
// option: it is the input path.
//
// The scanner is a template over the tool's settings type, so every letter
// action receives the tool's own settings: no tool reaches its fields
// through a cast.

#include <cstdint>
#include <span>
#include <string_view>

#include "frontend/settings.h"

namespace tarn {

/// What a letter's action sees: the settings, its position in the option
/// word, and the words after the cursor that it may take as arguments.
template <typename Settings>
class LetterContext {
 public:
  LetterContext(Settings& settings, std::span<const char* const> words, size_t nextWord)
      : settings(settings), words_(words), nextWord_(nextWord) {}

  Settings& settings;
  /// The option word being read and the index of the current letter in it.
  std::string_view word;
  size_t letterIndex = 0;

  /// The character after the current letter in the option word, or 0.
  char followingChar() const {
    return letterIndex + 1 < word.size() ? word[letterIndex + 1] : '\0';
  }
  /// The next word after the cursor, or nullptr when the command line has none left.
  const char* peekArgument() const {
    return nextWord_ < words_.size() ? words_[nextWord_] : nullptr;
  }
  /// Takes the word peekArgument() returned; it counts as a consumed word.
  void takeArgument() {
    ++nextWord_;
    ++settings.consumedWords;
  }
  size_t nextWord() const { return nextWord_; }

 private:
  std::span<const char* const> words_;
  size_t nextWord_;
};

template <typename Settings>
struct LetterEntry {
  char letter;
  void (*action)(LetterContext<Settings>&);
};

/// Scans the command line (words[0] is the program name) into `settings`.
/// Returns false when the usage text is due: a word before the last one that
/// does not begin with '-', or no word left for the input path.
template <typename Settings>
bool scanOptions(std::span<const char* const> words, std::span<const LetterEntry<Settings>> letters,
                 Settings& settings) {
  if (words.empty()) return false;
  const size_t last = words.size() - 1;  // index of the last word, the input path
  size_t cursor = 1;
  while (cursor < last) {
    const std::string_view word = words[cursor];
    if (word.empty() || word[0] != '-') return false;
    ++settings.consumedWords;
    LetterContext<Settings> context(settings, words, cursor + 1);
    context.word = word;
    for (size_t i = 1; i < word.size(); ++i) {
      context.letterIndex = i;
      for (const LetterEntry<Settings>& entry : letters) {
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

/// Reads a decimal number as the command line does: leading white space, one
/// optional sign, digits up to the first non-digit, no overflow check (the
/// value wraps); a word without leading digits reads 0.
int32_t readNumber(const char* word);

/// The value of the word after the cursor, 0 when there is none.
template <typename Settings>
int32_t peekNumber(const LetterContext<Settings>& context) {
  const char* argument = context.peekArgument();
  return argument ? readNumber(argument) : 0;
}

// Letters the tools handle alike.

/// O: takes the next word as the output path.
template <typename Settings>
void letterOutputName(LetterContext<Settings>& context) {
  const char* argument = context.peekArgument();
  if (argument == nullptr) return;  // nothing left: the usage rule fails
  context.settings.outputArgument = argument;
  context.settings.outputNameGiven = true;
  context.takeArgument();
}

/// s: the array name loses its directories.
template <typename Settings>
void letterShortSymbol(LetterContext<Settings>& context) {
  context.settings.shortSymbol = true;
}

/// r: a run-length stage.
template <typename Settings>
void letterRunLength(LetterContext<Settings>& context) {
  context.settings.stageChain += 'r';
}

/// b: binary output (TarnComp).
template <typename Settings>
void letterBinary(LetterContext<Settings>& context) {
  context.settings.binaryOutput = true;
}

/// d: a differential stage; takes the next word when it reads 8 or 16.
template <typename Settings>
void letterDiff(LetterContext<Settings>& context) {
  context.settings.stageChain += 'd';
  const int32_t value = peekNumber(context);
  if (value == 8 || value == 16) {
    context.settings.diffBits = value;
    context.takeArgument();
  } else {
    context.settings.diffBits = 8;
  }
}

/// h: a Huffman stage when the next word reads 4 or 8 (taken), else the raw
/// header word.
template <typename Settings>
void letterHuffman(LetterContext<Settings>& context) {
  const int32_t value = peekNumber(context);
  if (value == 4 || value == 8) {
    context.settings.stageChain += 'h';
    context.settings.huffmanBits = value;
    context.takeArgument();
  } else {
    context.settings.rawHeader = true;
  }
}

/// l: an LZ77 stage; takes the next word as the search value unless it reads 0.
template <typename Settings>
void letterLz77(LetterContext<Settings>& context) {
  context.settings.stageChain += 'l';
  const int32_t value = peekNumber(context);
  if (value != 0) {
    context.settings.lzSearch = value;
    context.takeArgument();
  } else {
    context.settings.lzSearch = 1;
  }
}

}  // namespace tarn
