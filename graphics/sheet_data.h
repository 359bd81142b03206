#pragma once
// The sprite editor's sheet data: the JSON file exported beside a sheet
// picture (hero.json beside hero.png) that gives each frame's rectangle in
// the sheet, its duration, and the tags over the frames.
//
// `frames` is either an array of frame objects (the array form) or an object
// whose members are frame objects keyed by name (the hash form, read in
// file order). Each frame object needs "frame": {"x", "y", "w", "h"} with
// integers (x, y >= 0; w, h > 0) and may give "duration" in milliseconds (a
// frame without one shows for 100 ms); its other members (rotated, trimmed,
// spriteSourceSize, sourceSize) are not read. "meta" is optional; its
// "frameTags" entries need "name", "from" and "to" (frame numbers, from <=
// to < the frame count) and may give "direction" ("forward" when absent,
// "reverse", "pingpong", "pingpong_reverse") and "repeat" (a number or a
// string of digits; 0 or absent plays forever). "image" and "size" are
// read when present.
//
// Bounded: text over 16 MiB, or nesting deeper than 64 levels, is refused
// before or while parsing; numbers must fit 32 bits (durations and repeats
// 16 bits, as in the editor's own files). Nothing throws out of the reader.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/animation_tag.h"

namespace tarn {

struct SheetFrame {
  std::string name;  ///< the key in the hash form; empty in the array form
  uint32_t x = 0;
  uint32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t durationMs = 100;
  friend bool operator==(const SheetFrame&, const SheetFrame&) = default;
};

struct SheetData {
  std::vector<SheetFrame> frames;  ///< in file order; at least one
  std::vector<AnimationTag> tags;  ///< in file order
  std::string image;               ///< meta.image, or empty
  uint32_t width = 0;              ///< meta.size.w, or 0
  uint32_t height = 0;             ///< meta.size.h, or 0
};

struct SheetDataResult {
  bool ok = false;
  SheetData data;      ///< when ok
  std::string reason;  ///< when !ok: names the field and the frame or tag; no file name
};

/// Largest sheet data text read, in bytes.
constexpr size_t kMaxSheetDataBytes = size_t{16} << 20;

/// Reads sheet data from the whole text of the JSON file.
SheetDataResult readSheetData(std::string_view text);

}  // namespace tarn
