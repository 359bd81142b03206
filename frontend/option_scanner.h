#pragma once
// The option-word scanner shared by both tools. Words before the last one must
// be option words ("-" followed by letters); each letter is looked up in the
// tool's letter table. A letter may take the next word of the command line as
// its argument. The last word is never read as an option: it is the input path.

#include <cstdint>
#include <span>
#include <string_view>

#include "frontend/job_settings.h"

namespace tarn {

/// What a letter's action sees: the settings, its position in the option
/// word, and the words after the cursor that it may take as arguments.
class LetterContext {
 public:
  LetterContext(JobSettings& settings, std::span<const char* const> words, size_t nextWord)
      : settings(settings), words_(words), nextWord_(nextWord) {}

  JobSettings& settings;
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

using LetterAction = void (*)(LetterContext&);

struct LetterEntry {
  char letter;
  LetterAction action;
};

/// Scans the command line (words[0] is the program name) into `settings`.
/// Returns false when the usage text is due: a word before the last one that
/// does not begin with '-', or no word left for the input path.
bool scanOptions(std::span<const char* const> words, std::span<const LetterEntry> letters,
                 JobSettings& settings);

/// Reads a decimal number as the command line does: leading white space, one
/// optional sign, digits up to the first non-digit, no overflow check (the
/// value wraps); a word without leading digits reads 0.
int32_t readNumber(const char* word);

/// Letters both tools handle alike.
void letterOutputName(LetterContext& context);  // O
void letterShortSymbol(LetterContext& context); // s
void letterRunLength(LetterContext& context);   // r
void letterDiff(LetterContext& context);        // d
void letterHuffman(LetterContext& context);     // h
void letterLz77(LetterContext& context);        // l
void letterBinary(LetterContext& context);      // b (TarnComp)

}  // namespace tarn
