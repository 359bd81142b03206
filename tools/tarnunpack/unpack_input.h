#pragma once
// TarnUnpack's input: a binary file or a C source file written by TarnComp or
// Bmp2Tarn, split into the palette (Bmp2Tarn only, copied unchanged) and the
// data whose stage blocks are to be peeled, with what the names and the
// declaration tell about it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/output_names.h"
#include "readback/c_arrays.h"
#include "tools/tarnunpack/image_shape.h"
#include "tools/tarnunpack/tarnunpack_letters.h"

namespace tarn {

/// The input as TarnUnpack works on it.
struct UnpackInput {
  bool text = false;                  ///< read as C source
  std::vector<uint8_t> paletteBytes;  ///< the palette as stored: little-endian halfwords
  std::vector<uint16_t> palette;      ///< its colours; empty when there is none
  std::vector<uint8_t> data;          ///< the data array's bytes, or the file after the palette
  std::string dataName;               ///< the data array's name, or the file's base name
  NameRecord record;                  ///< read from dataName (frontend/output_names.h)
  /// True when record.stages is the whole chain: always for C source (the
  /// tools name every stage), for a binary file when its name holds stage
  /// suffixes. Otherwise blocks are peeled while they decode.
  bool exactChain = false;
  /// The declaration of an unencoded C array, which gives its geometry.
  std::optional<Dimension> declared;
  unsigned elementBytes = 1;  ///< of the data array (1 for binary input)
};

struct UnpackInputResult {
  bool ok = false;
  std::string error;
  UnpackInput input;
};

/// Reads `file` (the whole input) as C source or binary (see looksLikeCSource;
/// a path ending in ".c" or ".h" is always read as C source). A C file holds
/// one data array and at most one palette array (named "..._Palette", at most
/// 256 colours); the counts the tools write must match the items, and with
/// -v every dimension must evaluate and count its items (see checkCount). A
/// binary file starts with a palette when -D gives a depth of 1, 2, 4 or 8
/// and -n is not set: 2, 16, 16 or 256 colours. u32 character arrays are
/// returned as the bytes Bmp2Tarn's binary output would hold, without the
/// zero bytes that complete each character's last word.
UnpackInputResult readUnpackInput(std::span<const uint8_t> file, std::string_view path,
                                  const UnpackSettings& settings);

/// The shape of the image in `input`, for the preview: -W, -D and -m first,
/// then the declaration, the array name and the palette's size. `dataBytes`
/// counts the image data without its raw header word; it must match the
/// shape exactly, and gives the height when nothing else does.
struct ShapeResult {
  bool ok = false;
  std::string error;
  ImageShape shape;
};

ShapeResult resolveShape(const UnpackInput& input, const UnpackSettings& settings,
                         uint64_t dataBytes);

}  // namespace tarn
