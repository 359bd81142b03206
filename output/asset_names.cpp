/*
 * Derives names for generated code from file names, with text functions that keep no state and do
 * not call one another. A caller chains the steps it needs: fileStem cuts a path to its bare name,
 * makeIdentifier replaces what C does not allow in a name, and makeSymbol moves the result off
 * reserved words. "art/int.png" passes through them as "int", "int" and "int_". Order matters,
 * since makeSymbol recognises exact keywords only and would no longer find one after upperCase.
 */
#include "output/asset_names.h"

#include <algorithm>
#include <array>
#include <filesystem>

namespace tarn {
namespace {

// Compares against fixed ranges because std::isalpha depends on the locale and is undefined for
// most negative char values, which the bytes of a non-ASCII name can be.
bool isAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

// Maps each byte to one character, so the result is as long as the text, or one longer when a '_'
// goes in front. Different texts can meet in one identifier: "a-b" and "a.b" both give "a_b".
std::string makeIdentifier(std::string_view text) {
  std::string id;
  // The empty test must come first, as front() on an empty view is undefined. Only a digit needs
  // the extra character: "-x" already begins with '_' once replaced, giving "_x".
  if (text.empty() || isAsciiDigit(text.front())) id += '_';
  // The conditional binds looser than ||, so the three tests together choose between c and '_'.
  // Replacement goes by byte: a letter that takes two bytes in UTF-8 becomes "__".
  for (const char c : text) id += isAsciiLetter(c) || isAsciiDigit(c) || c == '_' ? c : '_';
  return id;
}

namespace {

// The keywords of C (up to C23) and C++ (up to C++20): the header is read by
// both. Sorted, for the binary search.
constexpr std::array<std::string_view, 109> kKeywords = {"_Alignas",
                                                         "_Alignof",
                                                         "_Atomic",
                                                         "_BitInt",
                                                         "_Bool",
                                                         "_Complex",
                                                         "_Decimal128",
                                                         "_Decimal32",
                                                         "_Decimal64",
                                                         "_Generic",
                                                         "_Imaginary",
                                                         "_Noreturn",
                                                         "_Static_assert",
                                                         "_Thread_local",
                                                         "alignas",
                                                         "alignof",
                                                         "and",
                                                         "and_eq",
                                                         "asm",
                                                         "auto",
                                                         "bitand",
                                                         "bitor",
                                                         "bool",
                                                         "break",
                                                         "case",
                                                         "catch",
                                                         "char",
                                                         "char16_t",
                                                         "char32_t",
                                                         "char8_t",
                                                         "class",
                                                         "co_await",
                                                         "co_return",
                                                         "co_yield",
                                                         "compl",
                                                         "concept",
                                                         "const",
                                                         "const_cast",
                                                         "consteval",
                                                         "constexpr",
                                                         "constinit",
                                                         "continue",
                                                         "decltype",
                                                         "default",
                                                         "delete",
                                                         "do",
                                                         "double",
                                                         "dynamic_cast",
                                                         "else",
                                                         "enum",
                                                         "explicit",
                                                         "export",
                                                         "extern",
                                                         "false",
                                                         "float",
                                                         "for",
                                                         "friend",
                                                         "goto",
                                                         "if",
                                                         "inline",
                                                         "int",
                                                         "long",
                                                         "mutable",
                                                         "namespace",
                                                         "new",
                                                         "noexcept",
                                                         "not",
                                                         "not_eq",
                                                         "nullptr",
                                                         "operator",
                                                         "or",
                                                         "or_eq",
                                                         "private",
                                                         "protected",
                                                         "public",
                                                         "register",
                                                         "reinterpret_cast",
                                                         "requires",
                                                         "restrict",
                                                         "return",
                                                         "short",
                                                         "signed",
                                                         "sizeof",
                                                         "static",
                                                         "static_assert",
                                                         "static_cast",
                                                         "struct",
                                                         "switch",
                                                         "template",
                                                         "this",
                                                         "thread_local",
                                                         "throw",
                                                         "true",
                                                         "try",
                                                         "typedef",
                                                         "typeid",
                                                         "typename",
                                                         "typeof",
                                                         "typeof_unqual",
                                                         "union",
                                                         "unsigned",
                                                         "using",
                                                         "virtual",
                                                         "void",
                                                         "volatile",
                                                         "wchar_t",
                                                         "while",
                                                         "xor",
                                                         "xor_eq"};

}  // namespace

// Expects a valid identifier; other characters pass through unchecked. No keyword in the table
// ends in '_', so one appended character is enough to avoid them all.
std::string makeSymbol(std::string_view identifier) {
  std::string symbol(identifier);
  // The search needs the table in byte order, where digits come before capitals, then '_', then
  // small letters: "char16_t" precedes "char8_t", and "const_cast" precedes "consteval". A keyword
  // added out of order could make lookups miss. The array's declared size must grow with it, but
  // not beyond the entries, since empty ones at the end would break the order too. The match is
  // case-sensitive, so "Int" stays "Int".
  if (std::binary_search(kKeywords.begin(), kKeywords.end(), identifier)) symbol += '_';
  return symbol;
}

// Changes letters in a copy, so length, digits and '_' stay: "title_2" becomes "TITLE_2". Names
// that differ only in ASCII case come out the same.
std::string upperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    // The arithmetic runs in int, hence the cast back to char: 'q' is 113, and 113 - 97 + 65 = 81
    // is 'Q'.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

std::string fileStem(std::string_view path) {
  // Only the last extension goes: "a.tar.gz" gives "a.tar". A path ending in a slash has no file
  // name, so the result is empty, which makeIdentifier would turn into "_".
  return std::filesystem::path(path).stem().string();
}

}  // namespace tarn
