#pragma once
// The seam between what an output holds and how it is written. A producer
// (palette, characters, bitmap screens, a stage's block, TarnComp's raw data)
// describes its arrays through ArrayWriter: a declaration, then items, line
// ends, comments and empty lines in the order they appear, then the array's
// end. Each output form is one implementation of this class:
//
//   C text (output/c_array_writer.h)   the compatible tools' exact C source
//   binary (output/binary_array_writer.h)  the items' bytes, nothing else
//
// A new form (assembly, another C dialect) is a new subclass in a file of its
// own; producers do not change. Calls come in this grammar:
//
//   beginFile  { beginArray  { items | unlisted | comment | endLine | blankLine }  endArray
//                | blankLine }  endFile
//
// Layout calls (endLine, blankLine, comment) carry the compatible tools'
// exact line structure; a form that has no use for them may ignore them.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "output/byte_sink.h"

namespace tarn {

/// What beginArray declares.
struct ArrayDeclaration {
  std::string_view name;      ///< the array's identifier
  unsigned elementBytes = 1;  ///< 1, 2 or 4: elements are u8, u16 or u32
  /// The declared dimension, as the C text writes it between the brackets:
  /// a number ("0x1c", "256") or an expression ("32*16/8*8/8 + 4",
  /// "256/2"). Forms that need a plain number use `elementCount`.
  std::string dimension;
  /// The number of elements the dimension declares, when it is known; the
  /// compatible tools' character declarations count full characters only,
  /// so it may differ from the items listed.
  uint64_t elementCount = 0;
  /// The compatible tools close some declarations with "] =  {" (two
  /// blanks) instead of "] = {"; only the compatible C text form reads this.
  bool twoBlanks = false;
};

/// Writes arrays in one output form into a ByteSink.
class ArrayWriter {
 public:
  virtual ~ArrayWriter() = default;

  /// Starts the file. `includeLine` is the line a C form puts first (for the
  /// compatible tools "#include <...>"); forms without includes ignore it.
  virtual void beginFile(std::string_view includeLine) = 0;
  /// Ends the file; nothing follows.
  virtual void endFile() {}

  /// Declares an array and opens its list of items.
  virtual void beginArray(const ArrayDeclaration& declaration) = 0;
  /// Appends `bytes` as items of the declared element size, each element
  /// built little-endian from consecutive bytes. A text form completes a
  /// last partial element with zero bytes; the binary form writes `bytes`
  /// exactly as given. Items continue the current line.
  virtual void items(std::span<const uint8_t> bytes) = 0;
  /// Writes `bytes` as lines of `perLine` elements each (the last line
  /// holds the rest), each line ended by endLine(). The same as calling
  /// items() and endLine() per line; forms may do it faster.
  virtual void itemLines(std::span<const uint8_t> bytes, size_t perLine);
  /// Elements that the array holds but the text does not list: C leaves
  /// them zero by the declared dimension. Text forms write nothing; the
  /// binary form writes `bytes`. (The compatible 2-colour palette lists
  /// no entries yet holds 4 bytes.)
  virtual void unlisted(std::span<const uint8_t> bytes) = 0;
  /// A comment at the end of the current line; C text writes " // text".
  virtual void comment(std::string_view text) = 0;
  /// Ends the current line (an empty line when nothing was written on it).
  virtual void endLine() = 0;
  /// An empty line, inside an array or between arrays.
  virtual void blankLine() = 0;
  /// Closes the array's list; C text writes "};" and a line end.
  virtual void endArray() = 0;
};

/// "0x%llx": lower-case hexadecimal without leading zeros, the compatible
/// tools' form of a stage block's dimension.
std::string hexNumber(uint64_t value);

}  // namespace tarn
