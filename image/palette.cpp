/*
 * Converts a stored colour table to 15-bit colours rotated by the pixel offset, then emits them as
 * one array. loadPalette refuses a table cut short before it sets any colour, so check `ok` before
 * passing the palette to writePalette. Both work in groups of 8 entries, which leaves a 2-colour
 * palette zero and unlisted.
 */
#include "image/palette.h"

#include <vector>

namespace tarn {

namespace {

constexpr uint32_t kGroup = 8;  // entries are read and written in groups of 8

// The entries as little-endian halfwords.
std::vector<uint8_t> paletteBytes(const Palette& palette) {
  std::vector<uint8_t> bytes;
  bytes.reserve(palette.entries * 2);
  for (uint32_t i = 0; i < palette.entries; ++i) {
    bytes.push_back(static_cast<uint8_t>(palette.colors[i]));
    bytes.push_back(static_cast<uint8_t>(palette.colors[i] >> 8));
  }
  return bytes;
}

}  // namespace

uint16_t paletteColor(uint8_t blue, uint8_t green, uint8_t red) {
  // Blue 255, green 128, red 8 give 1 | 16 << 5 | 31 << 10 = 0x7E01.
  return static_cast<uint16_t>((red >> 3) | (green >> 3) << 5 | (blue >> 3) << 10);
}

PaletteResult loadPalette(const ColorTable& table, uint16_t depth, uint8_t pixelOffset) {
  PaletteResult result;
  Palette& palette = result.palette;
  palette.entries = uint32_t{1} << depth;
  const uint32_t readCount = palette.entries / kGroup * kGroup;
  const uint32_t fromTable = readCount < table.count ? readCount : table.count;
  if (uint64_t{fromTable} * 4 > table.bytes.size()) {
    result.reason = "the file ends inside its colour table";
    return result;
  }
  // The start wraps too, as the offset may exceed the entry count: at 4 bpp, offset 18 puts entry
  // 0 at 2 and entry 14 at 0.
  uint32_t target = pixelOffset % palette.entries;
  for (uint32_t k = 0; k < readCount; ++k) {
    uint16_t color = 0;
    if (k < fromTable) {
      const uint8_t* entry = table.bytes.data() + uint64_t{k} * 4;
      color = paletteColor(entry[0], entry[1], entry[2]);
    }
    palette.colors[target] = color;
    if (++target == palette.entries) target = 0;
  }
  result.ok = true;
  return result;
}

void writePalette(ArrayWriter& out, std::string_view name, const Palette& palette, bool word32) {
  ArrayDeclaration declaration;
  declaration.name = name;
  declaration.elementBytes = word32 ? 4 : 2;
  declaration.dimension = std::to_string(palette.entries) + (word32 ? "/2" : "");
  declaration.elementCount = word32 ? palette.entries / 2 : palette.entries;
  out.beginArray(declaration);
  const std::vector<uint8_t> bytes = paletteBytes(palette);
  const size_t lineBytes = kGroup * 2;
  const size_t listed = palette.entries / kGroup * lineBytes;
  for (size_t at = 0; at < listed; at += lineBytes) {
    out.items(std::span<const uint8_t>(bytes).subspan(at, lineBytes));
    out.endLine();
  }
  // At 2 entries `listed` is 0, so all 4 bytes go out here; at 16 or 256 this span is empty.
  out.unlisted(std::span<const uint8_t>(bytes).subspan(listed));
  out.endArray();
  out.blankLine();
  out.blankLine();
}

}  // namespace tarn
