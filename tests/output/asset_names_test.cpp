// Names of generated code from file names and --name: always a C identifier,
// and a lone symbol never a keyword of C or C++.

#include "output/asset_names.h"

#include <gtest/gtest.h>

#include <string>

namespace tarn {
namespace {

TEST(AssetNamesTest, IdentifiersAndSymbols) {
  struct Case {
    const char* text;
    const char* identifier;
    const char* symbol;  // makeSymbol of the identifier
  };
  const Case cases[] = {
      {"title", "title", "title"},
      {"title-2.png", "title_2_png", "title_2_png"},
      {"8x8", "_8x8", "_8x8"},
      {"", "_", "_"},
      {"h\xC3\xA9ros", "h__ros", "h__ros"},
      {"int", "int", "int_"},        // C and C++
      {"class", "class", "class_"},  // C++ only: the header is read from both
      {"_Bool", "_Bool", "_Bool_"},  // C only
      {"typeof_unqual", "typeof_unqual", "typeof_unqual_"},  // the last C23 one
      {"xor_eq", "xor_eq", "xor_eq_"},                       // the last in order
      {"Int", "Int", "Int"},                                 // keywords are case-sensitive
      {"integer", "integer", "integer"},                     // a keyword's prefix is none
      {"main", "main", "main"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(makeIdentifier(c.text), c.identifier) << c.text;
    EXPECT_EQ(makeSymbol(makeIdentifier(c.text)), c.symbol) << c.text;
  }
}

}  // namespace
}  // namespace tarn
