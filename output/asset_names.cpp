/*
 * Turns free text, such as file names or names a user gives, into identifiers and macro names that
 * generated C and C++ can hold. makeIdentifier, prefixOfFileName and givenPrefixProblem share one
 * step, cleaned(), which replaces unfit bytes, and differ in how they treat the first character:
 * the first two repair it, the last reports it as a reason for refusal. Keywords are a separate
 * concern, settled by makeSymbol through a sorted table. The functions share no state, so the
 * caller chooses the order, for example fileStem, then prefixOfFileName, then upperCase for
 * macros.
 */
#include "output/asset_names.h"

#include <algorithm>
#include <array>
#include <filesystem>

namespace tarn {
namespace {

// Written as explicit ranges instead of std::isalpha, whose answer depends on the locale and which
// is undefined for negative char values. A byte of 0x80 or above falls outside both ranges whether
// char is signed or unsigned.
bool isAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}

// Every character other than an ASCII letter, digit or '_' made '_'.
std::string cleaned(std::string_view text) {
  std::string id;
  // Works byte by byte, so the result is exactly as long as the input and is empty just when the
  // input is: a two-byte UTF-8 letter becomes "__". The mapping is not one-to-one, as "a-b" and
  // "a.b" both give "a_b"; callers that need distinct names must compare the results. The whole ||
  // chain is the condition of the ?:, whose result is then appended.
  for (const char c : text) id += isAsciiLetter(c) || isAsciiDigit(c) || c == '_' ? c : '_';
  return id;
}

}  // namespace

std::string makeIdentifier(std::string_view text) {
  const std::string id = cleaned(text);
  // The empty test comes first because front() on an empty string is undefined. An empty text
  // therefore gives "_". A '_' already in front is left alone, unlike in prefixOfFileName.
  return id.empty() || isAsciiDigit(id.front()) ? "_" + id : id;
}

std::string prefixOfFileName(std::string_view text) {
  const std::string id = cleaned(text);
  // After cleaned() the first character can be just a letter, a digit or '_', so "not a letter"
  // covers both unwanted starts with one test. "-x" is first cleaned to "_x" and then becomes
  // "asset__x". A keyword passes unchanged: "int" stays "int".
  return id.empty() || !isAsciiLetter(id.front()) ? "asset_" + id : id;
}

// The order of the checks matters: the later ones call front(), which needs a non-empty name, and
// the ASCII check must see the raw name, since cleaned() would already have turned the foreign
// bytes into '_'.
std::string givenPrefixProblem(std::string_view name) {
  const std::string quoted = "the name '" + std::string(name) + "'";
  if (name.empty()) return "the name is empty";
  // The cast is needed where char is signed: there a byte such as 0xC3 is negative and would pass
  // a plain comparison with 0x80.
  const bool ascii = std::all_of(name.begin(), name.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (!ascii) return quoted + " is not ASCII: symbols take ASCII letters, digits and '_'";
  const std::string id = cleaned(name);
  // Safe to call front() here: the name is not empty and cleaned() keeps its length.
  if (isAsciiDigit(id.front())) return quoted + " starts with a digit, which no C name may";
  if (!isAsciiLetter(id.front())) {
    // The message shows the cleaned form too, because the typed name need not begin with '_'
    // itself: "-hero" is refused as it would become "_hero". Unfit characters further in are
    // accepted, so "title-2" passes and later becomes "title_2".
    return quoted + " would start the symbols with '_' (" + id + "), which C reserves";
  }
  return {};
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

std::string makeSymbol(std::string_view identifier) {
  std::string symbol(identifier);
  // The search relies on the table being in byte order, where upper case sorts before '_' and '_'
  // before lower case: "const_cast" stands before "consteval", and "char16_t" before "char8_t". A
  // keyword put in the wrong place may be missed without any error. The array's size must grow
  // with the list too, since too large a size would leave empty entries at the end and break the
  // order. The match is case-sensitive, so "Int" stays as it is.
  if (std::binary_search(kKeywords.begin(), kKeywords.end(), identifier)) symbol += '_';
  return symbol;
}

std::string upperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    // Digits, '_' and bytes outside ASCII pass unchanged, so an identifier stays an identifier
    // whatever the locale. For 't' the sum is 116 - 97 + 65 = 84, which is 'T'. Names that differ
    // in case alone, such as "Hero" and "hero", end up with the same macro name.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

std::string fileStem(std::string_view path) {
  // One extension is dropped, so "title.v2.png" gives "title.v2", and a path that ends in a slash
  // gives an empty string. The result is not yet an identifier; prefixOfFileName copes with both
  // cases, giving "title_v2" and "asset_".
  return std::filesystem::path(path).stem().string();
}

}  // namespace tarn
