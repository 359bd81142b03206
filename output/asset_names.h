#pragma once
// Turning file names into the names of generated code.

#include <string>
#include <string_view>

namespace tarn {

/// `text` made a C identifier: every character other than an ASCII letter,
/// digit or '_' becomes '_', and a leading digit (or an empty text) gets a '_'
/// in front, so "title-2.png" gives "title_2_png" and "8x8" gives "_8x8".
std::string makeIdentifier(std::string_view text);

/// The symbol prefix made of a file name: `text` made a C identifier as
/// above but with "asset_" in front where it would start with a digit or a
/// '_' (or be empty), since C reserves names with a leading '_' and allows
/// none with a leading digit: "1level" gives "asset_1level", "_Hero"
/// "asset__Hero", "title-2" "title_2".
std::string prefixOfFileName(std::string_view text);

/// Why `name`, given as the symbol prefix, cannot be one; empty when it can
/// (and makeIdentifier(name) is then the prefix). Refused: an empty name, a
/// name with characters outside ASCII (their bytes would each become '_',
/// which reads as nothing the user wrote), and a name that would start with
/// a digit or a '_' once made an identifier.
std::string givenPrefixProblem(std::string_view name);

/// An identifier that stands alone as a symbol (tarn pack's array): a C or
/// C++ keyword, which would not compile as a name, gets a '_' after it, so
/// "int" gives "int_"; every other identifier stays as it is.
std::string makeSymbol(std::string_view identifier);

/// ASCII upper case, for macro names.
std::string upperCase(std::string_view text);

/// The file name of `path` without its directories and its last extension:
/// "art/title.png" gives "title", ".hidden" stays ".hidden".
std::string fileStem(std::string_view path);

}  // namespace tarn
