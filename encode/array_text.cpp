/*
 * Renders a byte buffer as the text of a C array definition and sends it to an OutputFile piece by
 * piece, so the calls must come in the order of the text. Each layout function writes the
 * declaration with the full byte count, puts the first four bytes on their own line, if it splits
 * them off, then the rest in lines of 16 and the closing brace. Byte items are copied from a
 * shared table of ready-made text, while halfword and word items are formatted digit by digit.
 */
#include "encode/array_text.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace tarn {

namespace {

constexpr char kDigits[] = "0123456789abcdef";
constexpr size_t kItemsPerLine = 16;
constexpr size_t kItemLength = 5;  // "0xNN,"

// "0xNN," for every byte value, built once.
struct ItemTable {
  std::array<std::array<char, kItemLength>, 256> items;
  ItemTable() {
    for (int v = 0; v < 256; ++v) items[v] = {'0', 'x', kDigits[v >> 4], kDigits[v & 15], ','};
  }
};

const ItemTable& itemTable() {
  // Built on the first call and only read afterwards, so later calls pay no formatting cost.
  static const ItemTable table;
  return table;
}

// "0x" followed by `digits` hex digits of `value` and a comma.
void writeFixedHex(OutputFile& out, uint32_t value, int digits) {
  // Eight digits, the widest item written here, need 11 characters: prefix, digits and comma.
  char text[12];
  text[0] = '0';
  text[1] = 'x';
  for (int i = 0; i < digits; ++i) text[2 + i] = kDigits[(value >> (4 * (digits - 1 - i))) & 15];
  text[2 + digits] = ',';
  out.write(text, static_cast<size_t>(digits) + 3);
}

void writeDeclaration(OutputFile& out, std::string_view symbol, size_t length,
                      std::string_view opening) {
  out.write("const u8 ");
  out.write(symbol);
  out.write("[");
  writeHexNumber(out, length);
  out.write(opening);
  out.endLine();
}

// The header word on a line of four items.
void writeHeaderLine(OutputFile& out, std::span<const uint8_t> data) {
  // The clamp matters because first() must not be asked for more bytes than the span holds.
  writeByteItems(out, data.first(std::min<size_t>(4, data.size())));
  out.endLine();
}

}  // namespace

// Writes no line breaks: the groups of 16 only bound the buffer, and the caller ends the line.
void writeByteItems(OutputFile& out, std::span<const uint8_t> bytes) {
  const auto& table = itemTable().items;
  char line[kItemsPerLine * kItemLength];
  while (!bytes.empty()) {
    const size_t count = std::min(bytes.size(), kItemsPerLine);
    for (size_t i = 0; i < count; ++i) {
      std::copy(table[bytes[i]].begin(), table[bytes[i]].end(), line + i * kItemLength);
    }
    out.write(line, count * kItemLength);
    bytes = bytes.subspan(count);
  }
}

// A short last line gets its line end too, and empty input writes nothing.
void writeByteLines(OutputFile& out, std::span<const uint8_t> bytes) {
  const auto& table = itemTable().items;
  char line[kItemsPerLine * kItemLength + 2];
  while (!bytes.empty()) {
    const size_t count = std::min(bytes.size(), kItemsPerLine);
    for (size_t i = 0; i < count; ++i) {
      std::copy(table[bytes[i]].begin(), table[bytes[i]].end(), line + i * kItemLength);
    }
    line[count * kItemLength] = '\r';
    line[count * kItemLength + 1] = '\n';
    out.write(line, count * kItemLength + 2);
    bytes = bytes.subspan(count);
  }
}

void writeHalfwordItems(OutputFile& out, std::span<const uint8_t> bytes) {
  for (size_t i = 0; i < bytes.size(); i += 2) {
    // An odd last byte is padded with a zero high byte: 34 12 56 gives 0x1234,0x0056,
    const uint32_t high = i + 1 < bytes.size() ? bytes[i + 1] : 0;
    writeFixedHex(out, bytes[i] | high << 8, 4);
  }
}

void writeWordItems(OutputFile& out, std::span<const uint8_t> bytes) {
  for (size_t i = 0; i < bytes.size(); i += 4) {
    uint32_t word = 0;
    // Missing bytes of the last word count as zero: 01 02 03 04 05 gives 0x04030201,0x00000005,
    for (size_t k = 0; k < 4 && i + k < bytes.size(); ++k) word |= uint32_t{bytes[i + k]} << (8 * k);
    writeFixedHex(out, word, 8);
  }
}

void writeDecimal(OutputFile& out, long long value) {
  // The longest value, the minimum of a 64-bit long long, takes 20 characters and the terminator.
  char text[24];
  const int length = std::snprintf(text, sizeof text, "%lld", value);
  out.write(text, static_cast<size_t>(length));
}

void writeHexNumber(OutputFile& out, unsigned long long value) {
  char text[24];
  const int length = std::snprintf(text, sizeof text, "0x%llx", value);
  out.write(text, static_cast<size_t>(length));
}

void writePrologue(OutputFile& out, std::string_view includeLine) {
  out.write(includeLine);
  out.endLine();
  out.endLine();
  out.endLine();
}

void writeRawLayout(OutputFile& out, std::string_view symbol, std::span<const uint8_t> data,
                    bool rawHeader) {
  writeDeclaration(out, symbol, data.size(), "] =  {");
  if (rawHeader) {
    writeHeaderLine(out, data);
    out.endLine();
    // Drops the bytes already written, so the lines of 16 start after the header word.
    data = data.subspan(std::min<size_t>(4, data.size()));
  }
  writeByteLines(out, data);
  out.write("};");
  out.endLine();
}

void writeStageLayout(OutputFile& out, std::string_view symbol, std::span<const uint8_t> data) {
  writeDeclaration(out, symbol, data.size(), "] = {");
  writeHeaderLine(out, data);
  out.endLine();
  writeByteLines(out, data.subspan(std::min<size_t>(4, data.size())));
  out.write("};");
  out.endLine();
}

void writeHuffmanLayout(OutputFile& out, std::string_view symbol, std::span<const uint8_t> data,
                        size_t treeTableLength) {
  writeDeclaration(out, symbol, data.size(), "] = {");
  writeHeaderLine(out, data);
  const size_t headerEnd = std::min<size_t>(4, data.size());
  // Clamped to the data, so a table length beyond the end leaves the second part empty. With 40
  // bytes and a table of 8, the table is bytes 4 to 11 and the other 28 follow as lines of 16 and
  // 12.
  const size_t tableEnd = std::min(data.size(), headerEnd + treeTableLength);
  writeByteLines(out, data.subspan(headerEnd, tableEnd - headerEnd));
  out.endLine();
  writeByteLines(out, data.subspan(tableEnd));
  out.write("};");
  out.endLine();
}

}  // namespace tarn
