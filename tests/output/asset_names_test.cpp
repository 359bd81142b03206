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

// A prefix made of a file name always starts with a letter: "asset_" goes in
// front of what C reserves ('_' first) or does not allow (a digit first).
TEST(AssetNamesTest, PrefixesOfFileNames) {
  struct Case {
    const char* fileName;
    const char* prefix;
  };
  const Case cases[] = {
      {"title", "title"},
      {"sky-1", "sky_1"},
      {"1level", "asset_1level"},
      {"_Hero", "asset__Hero"},
      {"-x", "asset__x"},                    // cleaned first, then checked
      {"\xC3\xA9t\xC3\xA9", "asset___t__"},  // a non-ASCII first letter
      {"h\xC3\xA9ros", "h__ros"},
      {"Z9", "Z9"},
      {"", "asset_"},
  };
  for (const Case& c : cases) EXPECT_EQ(prefixOfFileName(c.fileName), c.prefix) << c.fileName;
}

// A prefix the user gives is taken as written (cleaned) or refused with the
// reason; never prefixed behind the user's back.
TEST(AssetNamesTest, GivenPrefixes) {
  struct Case {
    const char* name;
    const char* problem;  // empty: accepted
  };
  const Case cases[] = {
      {"hero", ""},
      {"my-level 2", ""},  // becomes my_level_2
      {"H", ""},
      {"", "the name is empty"},
      {"1-bad name", "the name '1-bad name' starts with a digit, which no C name may"},
      {"_hero", "the name '_hero' would start the symbols with '_' (_hero), which C reserves"},
      {" hero", "the name ' hero' would start the symbols with '_' (_hero), which C reserves"},
      {"\xC3\xA9", "the name '\xC3\xA9' is not ASCII: symbols take ASCII letters, digits and '_'"},
      {"h\xC3\xA9ros",
       "the name 'h\xC3\xA9ros' is not ASCII: symbols take ASCII letters, digits and '_'"},
  };
  for (const Case& c : cases) EXPECT_EQ(givenPrefixProblem(c.name), c.problem) << c.name;
}

}  // namespace
}  // namespace tarn
