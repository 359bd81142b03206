#include "image/palette.h"

#include <vector>

#include "encode/array_text.h"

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
  return static_cast<uint16_t>((red >> 3) | (green >> 3) << 5 | (blue >> 3) << 10);
}

PaletteResult loadPalette(std::span<const uint8_t> file, const BmpInfo& info, uint8_t pixelOffset) {
  PaletteResult result;
  Palette& palette = result.palette;
  palette.entries = info.paletteEntries;
  const uint32_t readCount = palette.entries / kGroup * kGroup;
  const bool shortTable = info.colorsUsed > 0 && info.colorsUsed < palette.entries;
  const uint32_t stored = shortTable ? info.colorsUsed : palette.entries;
  const uint32_t fromFile = readCount < stored ? readCount : stored;

  const uint64_t tableStart = info.colorTableOffset();
  if (tableStart + uint64_t{fromFile} * 4 > file.size()) {
    result.reason = "the file ends inside its colour table";
    return result;
  }
  uint32_t target = pixelOffset % palette.entries;
  for (uint32_t k = 0; k < readCount; ++k) {
    uint16_t color = 0;
    if (k < fromFile) {
      const uint8_t* entry = file.data() + tableStart + uint64_t{k} * 4;
      color = paletteColor(entry[0], entry[1], entry[2]);
    }
    palette.colors[target] = color;
    if (++target == palette.entries) target = 0;
  }
  result.ok = true;
  return result;
}

void writePaletteText(OutputFile& out, std::string_view baseSymbol, const Palette& palette,
                      bool word32) {
  out.write(word32 ? "const u32 " : "const u16 ");
  out.write(baseSymbol);
  out.write("_Palette[");
  writeDecimal(out, palette.entries);
  out.write(word32 ? "/2] = {" : "] = {");
  out.endLine();
  const std::vector<uint8_t> bytes = paletteBytes(palette);
  const size_t lineBytes = kGroup * 2;
  for (size_t line = 0; line < palette.entries / kGroup; ++line) {
    const std::span<const uint8_t> items(bytes.data() + line * lineBytes, lineBytes);
    if (word32) {
      writeWordItems(out, items);
    } else {
      writeHalfwordItems(out, items);
    }
    out.endLine();
  }
  out.write("};");
  out.endLine();
  out.endLine();
  out.endLine();
}

void writePaletteBinary(OutputFile& out, const Palette& palette) {
  out.write(paletteBytes(palette));
}

}  // namespace tarn
