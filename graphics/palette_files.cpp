// Palette files. Text formats are cut into numbered, trimmed lines first, so
// every parser reports the line it stopped at; binary formats report the
// byte offset of the field they refuse. One table lists the readers by
// extension and one the writers by export name.

#include "graphics/palette_files.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <new>

#include "graphics/indexed_image.h"
#include "graphics/png_encoder.h"
#include "graphics/read_picture.h"

namespace tarn {

namespace {

// The signature lines of the two text formats, as the formats define them.
constexpr std::string_view kPalSignature = "JASC-PAL";
constexpr std::string_view kPalVersion = "0100";
constexpr std::string_view kGplSignature = "GIMP Palette";
// The value as le16 assembles it: the file holds the byte 00 first, then 03.
constexpr uint16_t kRiffPalVersion = 0x0300;
constexpr size_t kActEntriesBytes = 768;
// The 768 bytes of 256 RGB triples, followed by a 16-bit count and a 16-bit transparent index,
// both high byte first.
constexpr size_t kActWithCountBytes = 772;
constexpr uint32_t kSwatchColumns = 16;

// The text is a view into the file's bytes, so a Line must not outlive the buffer given to
// splitLines. The number is kept with it because parsers skip blank lines and still have to report
// the right place.
struct Line {
  uint32_t number = 0;
  std::string_view text;  ///< without the line end, spaces and tabs trimmed
};

// Leaves ok at its default and fills in only the reason; the readers return this at the first
// problem, so no partial palette gets out.
PaletteRead refuse(std::string reason) {
  PaletteRead result;
  result.reason = std::move(reason);
  return result;
}

std::string at(const Line& line, std::string_view what) {
  return "line " + std::to_string(line.number) + ": " + std::string(what);
}

std::string atByte(size_t offset, std::string_view what) {
  return "byte " + std::to_string(offset) + ": " + std::string(what);
}

// Quotes at most 32 characters of what the file holds, so that a long or
// binary line cannot swamp the message; bytes outside printable ASCII
// become '?'.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  // Bytes from 0x80 up fail one of the two comparisons whether char is signed or not, so they
  // become '?' on every platform.
  for (const char c : text.substr(0, 32)) out += c >= 0x20 && c < 0x7F ? c : '?';
  if (text.size() > 32) out += "...";
  return out + "\"";
}

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

// Removes only spaces and tabs, the same set fieldsOf splits on. A carriage return is not blank
// here, which is why splitLines takes it off first.
std::string_view trim(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::vector<Line> splitLines(std::span<const uint8_t> file) {
  std::string_view text(reinterpret_cast<const char*>(file.data()), file.size());
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<Line> lines;
  uint32_t number = 1;
  while (!text.empty()) {
    // find gives npos when no newline is left; the minimum turns that into "up to the end of the
    // text".
    const size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    // This has to happen before trimming: in "10 20 30 \r" the carriage return would shield the
    // space before it.
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back({number++, trim(line)});
    // The minimum covers a last line without a newline, where end + 1 would lie past the text. A
    // final newline adds no extra empty line: "a\nb\n" gives two lines.
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return lines;
}

// Whitespace-separated fields of a trimmed line.
std::vector<std::string_view> fieldsOf(std::string_view text) {
  std::vector<std::string_view> fields;
  while (!text.empty()) {
    // The text must not start with a blank, or the first field would come out empty. Callers pass
    // trimmed lines, and the trim below restores the condition after each field.
    size_t end = 0;
    while (end < text.size() && !isBlank(text[end])) ++end;
    fields.push_back(text.substr(0, end));
    text = trim(text.substr(end));
  }
  return fields;
}

// A decimal number of at most 9 digits (so it cannot overflow), or nothing.
std::optional<uint32_t> decimal(std::string_view text) {
  // Nine digits reach at most 999999999, which fits in 32 bits. Signs are refused by the digit
  // test, while leading zeros are accepted, so "007" reads as 7.
  if (text.empty() || text.size() > 9) return std::nullopt;
  uint32_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  return value;
}

// One component field: empty text when it is a value 0 to 255, else why not.
std::string component(std::string_view field, uint8_t& value) {
  // The target is written only once the field has passed both checks, so a refused field leaves it
  // unchanged.
  const std::optional<uint32_t> number = decimal(field);
  if (!number) return quoted(field) + " is not a value 0 to 255";
  if (*number > 255) return "the value " + std::to_string(*number) + " is out of range 0 to 255";
  value = static_cast<uint8_t>(*number);
  return {};
}

// Reads "R G B" from the first three fields into `color`; empty text or why not.
std::string rgbFields(std::span<const std::string_view> fields, Rgba& color) {
  if (fields.size() < 3)
    return "expected three values R G B, found " + std::to_string(fields.size());
  // Pairs each field with the component it fills and stops at the first bad one, so the message
  // names the leftmost faulty value. Fields after the third are ignored, which lets .gpl entries
  // carry names; readTextPal rejects them itself.
  for (const auto& [field, value] :
       {std::pair{fields[0], &color.red}, {fields[1], &color.green}, {fields[2], &color.blue}}) {
    std::string why = component(field, *value);
    if (!why.empty()) return why;
  }
  color.alpha = 255;
  return {};
}

// Builds the successful result of every reader. The two lists run in parallel: colors15[i] is the
// 15-bit form of colors[i], duplicates included.
PaletteRead finish(std::vector<Rgba> colors) {
  PaletteRead result;
  result.ok = true;
  // The conversion must come before the move below, which takes the list's contents away.
  for (const Rgba& c : colors) result.colors15.push_back(color15(c));
  result.colors = std::move(colors);
  return result;
}

std::string tooMany() {
  return "more than " + std::to_string(kMaxPaletteEntries) + " entries";
}

// The text .pal: signature, version, count, then exactly count entries.
PaletteRead readTextPal(const std::vector<Line>& lines) {
  if (lines.empty()) return refuse("line 1: the file is empty");
  if (lines[0].text != kPalSignature)
    return refuse(at(lines[0], "unknown header " + quoted(lines[0].text)));
  // A missing version line and a wrong one need different messages, because only the second has a
  // line to quote.
  if (lines.size() < 2 || lines[1].text != kPalVersion) {
    return lines.size() < 2 ? refuse("line 2: the file ends before the version line")
                            : refuse(at(lines[1], "unknown version " + quoted(lines[1].text)));
  }
  if (lines.size() < 3) return refuse("line 3: the file ends before the count line");
  const std::optional<uint32_t> count = decimal(lines[2].text);
  // The range test bounds the entry list, so the loop below cannot collect more than
  // kMaxPaletteEntries colours.
  if (!count || *count == 0 || *count > kMaxPaletteEntries) {
    return refuse(at(lines[2], "the count " + quoted(lines[2].text) + " is not 1 to " +
                                   std::to_string(kMaxPaletteEntries)));
  }
  std::vector<Rgba> colors;
  for (size_t i = 3; i < lines.size(); ++i) {
    const Line& line = lines[i];
    // Blank lines may stand between or after entries and do not count towards the total.
    if (line.text.empty()) continue;
    // Tested before the line is parsed, so any surplus text is reported as an extra entry, even
    // when it is no valid colour.
    if (colors.size() == *count) {
      return refuse(
          at(line, "more entries than the count " + std::to_string(*count) + " on line 3"));
    }
    const std::vector<std::string_view> fields = fieldsOf(line.text);
    Rgba color;
    // The exact field count is enforced here because rgbFields accepts extra fields.
    std::string why = fields.size() > 3
                          ? "expected three values R G B, found " + std::to_string(fields.size())
                          : rgbFields(fields, color);
    if (!why.empty()) return refuse(at(line, why));
    colors.push_back(color);
  }
  if (colors.size() < *count) {
    return refuse("line " + std::to_string(lines.size() + 1) + ": the file ends after " +
                  std::to_string(colors.size()) + " of the " + std::to_string(*count) +
                  " entries the count states");
  }
  return finish(std::move(colors));
}

// Little-endian reads. The caller must have checked that the bytes exist, i + 1 here and i + 3 for
// le32, since the span is indexed unchecked.
uint32_t le16(std::span<const uint8_t> b, size_t i) {
  return uint32_t{b[i]} | uint32_t{b[i + 1]} << 8;
}
uint32_t le32(std::span<const uint8_t> b, size_t i) {
  return le16(b, i) | le16(b, i + 2) << 16;
}
// Compares without a bounds check; b must hold tag.size() bytes from i on.
bool tagIs(std::span<const uint8_t> b, size_t i, std::string_view tag) {
  return std::equal(tag.begin(), tag.end(), b.begin() + static_cast<std::ptrdiff_t>(i));
}

// The RIFF .pal: chunks after "PAL " walked until "data"; chunks are padded
// to an even size. The walk stays inside both the file and the RIFF size.
PaletteRead readRiffPal(std::span<const uint8_t> file) {
  // Twelve bytes cover the RIFF tag, the size field and the form type that the next lines read.
  if (file.size() < 12) return refuse(atByte(file.size(), "the file ends inside the RIFF header"));
  if (!tagIs(file, 8, "PAL ")) return refuse(atByte(8, "the RIFF form is not a palette"));
  // The size field does not count itself or the tag before it, hence the 8. The sum is made in 64
  // bits so that a size close to 2^32 cannot wrap and pass the check below.
  const uint64_t riffEnd = uint64_t{le32(file, 4)} + 8;
  if (riffEnd > file.size()) {
    return refuse(
        atByte(4, "the RIFF size " + std::to_string(riffEnd - 8) + " runs past the file's end"));
  }
  size_t chunk = 12;
  // Continues only while a whole chunk header, tag and size, fits inside the form; fewer than 8
  // leftover bytes end the walk.
  while (chunk + 8 <= riffEnd) {
    const uint64_t size = le32(file, chunk + 4);
    // Checked before the chunk is skipped or read, so the steps below can rely on its contents
    // lying within the file. The 64-bit size keeps the sum from wrapping.
    if (chunk + 8 + size > riffEnd) {
      return refuse(atByte(
          chunk + 4, "the chunk size " + std::to_string(size) + " runs past the RIFF form's end"));
    }
    if (!tagIs(file, chunk, "data")) {
      // Steps over the header, the contents and the padding byte of an odd size: a chunk of size 5
      // advances by 14. Each step is at least 8, so even empty chunks move the walk forward.
      chunk += 8 + static_cast<size_t>(size + (size & 1));
      continue;
    }
    const size_t data = chunk + 8;
    // The version and the count take 4 bytes; without them the next reads would leave the chunk.
    if (size < 4) return refuse(atByte(chunk + 4, "the data chunk is too short for a palette"));
    if (le16(file, data) != kRiffPalVersion) {
      return refuse(atByte(data, "unknown palette version " + std::to_string(le16(file, data))));
    }
    const uint32_t count = le16(file, data + 2);
    if (count == 0 || count > kMaxPaletteEntries) {
      return refuse(atByte(data + 2, "the count " + std::to_string(count) + " is not 1 to " +
                                         std::to_string(kMaxPaletteEntries)));
    }
    // Each entry takes 4 bytes after the 4-byte start, so 256 entries need 1028. A longer chunk is
    // accepted and its remaining bytes are ignored.
    if (4 + uint64_t{count} * 4 > size) {
      return refuse(atByte(chunk + 4, "the data chunk of " + std::to_string(size) +
                                          " bytes is too short for " + std::to_string(count) +
                                          " entries"));
    }
    std::vector<Rgba> colors;
    for (uint32_t i = 0; i < count; ++i) {
      // The fourth byte of each entry is skipped, and the colour is made opaque whatever that byte
      // holds.
      const size_t e = data + 4 + size_t{i} * 4;
      colors.push_back({file[e], file[e + 1], file[e + 2], 255});
    }
    return finish(std::move(colors));
  }
  return refuse(atByte(chunk, "the RIFF form has no data chunk"));
}

PaletteRead readPal(std::span<const uint8_t> file) {
  // The extension .pal covers two formats, told apart by the first four bytes. Anything without
  // the RIFF tag goes to the text parser, whose header check then refuses foreign files.
  if (file.size() >= 4 && tagIs(file, 0, "RIFF")) return readRiffPal(file);
  return readTextPal(splitLines(file));
}

// .gpl: header lines and comments are skipped wherever they stand; an entry
// line starts with a digit (names after the third value are free text).
PaletteRead readGpl(std::span<const uint8_t> file) {
  const std::vector<Line> lines = splitLines(file);
  if (lines.empty()) return refuse("line 1: the file is empty");
  if (lines[0].text != kGplSignature)
    return refuse(at(lines[0], "unknown header " + quoted(lines[0].text)));
  std::vector<Rgba> colors;
  for (size_t i = 1; i < lines.size(); ++i) {
    const Line& line = lines[i];
    // Skipped lines were numbered by splitLines, so errors further down still name the line as an
    // editor shows it.
    if (line.text.empty() || line.text.starts_with('#')) continue;
    if (line.text.starts_with("Name:") || line.text.starts_with("Columns:")) continue;
    // Reached only by a line that is to be read as an entry, so comments and blank lines after the
    // 256th entry do no harm.
    if (colors.size() == kMaxPaletteEntries) return refuse(at(line, tooMany()));
    const std::vector<std::string_view> fields = fieldsOf(line.text);
    Rgba color;
    std::string why = rgbFields(fields, color);
    if (!why.empty()) return refuse(at(line, why));
    colors.push_back(color);
  }
  if (colors.empty()) return refuse("line " + std::to_string(lines.size()) + ": no entries");
  return finish(std::move(colors));
}

std::optional<uint32_t> hexDigit(char c) {
  if (c >= '0' && c <= '9') return static_cast<uint32_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<uint32_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<uint32_t>(c - 'A' + 10);
  return std::nullopt;
}

PaletteRead readHex(std::span<const uint8_t> file) {
  const std::vector<Line> lines = splitLines(file);
  std::vector<Rgba> colors;
  for (const Line& line : lines) {
    if (line.text.empty()) continue;
    std::string_view digits = line.text;
    // The '#' is optional, and six digits must remain without it: "#FF8000" and "FF8000" give the
    // same colour.
    if (digits.starts_with('#')) digits.remove_prefix(1);
    uint32_t value = 0;
    // A wrong length makes good false at once and the loop does not run, so value never takes in
    // more than 24 bits.
    bool good = digits.size() == 6;
    for (size_t i = 0; good && i < digits.size(); ++i) {
      const std::optional<uint32_t> d = hexDigit(digits[i]);
      good = d.has_value();
      // For a bad digit the 0 is only a filler; good is already false, and the value is dropped
      // with the refusal.
      value = value << 4 | d.value_or(0);
    }
    if (!good) return refuse(at(line, "expected RRGGBB, found " + quoted(line.text)));
    if (colors.size() == kMaxPaletteEntries) return refuse(at(line, tooMany()));
    colors.push_back({static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
                      static_cast<uint8_t>(value), 255});
  }
  if (colors.empty())
    return refuse("line " + std::to_string(std::max<size_t>(lines.size(), 1)) + ": no entries");
  return finish(std::move(colors));
}

uint32_t be16(std::span<const uint8_t> b, size_t i) {
  // High byte first, unlike le16: the bytes 01 00 read as 256.
  return uint32_t{b[i]} << 8 | b[i + 1];
}

PaletteRead readAct(std::span<const uint8_t> file) {
  // The format has no signature to test, so the exact size is the only sign that the file is a
  // palette.
  if (file.size() != kActEntriesBytes && file.size() != kActWithCountBytes) {
    return refuse("an .act palette has 768 or 772 bytes; this one has " +
                  std::to_string(file.size()));
  }
  // The short form states no count, so all 256 triples become entries, black filler at the end
  // included.
  uint32_t count = kMaxPaletteEntries;
  if (file.size() == kActWithCountBytes) {
    // The last two bytes of the long form, the transparent index, are not read.
    count = be16(file, kActEntriesBytes);
    if (count == 0 || count > kMaxPaletteEntries) {
      return refuse(atByte(kActEntriesBytes, "the count " + std::to_string(count) +
                                                 " is not 1 to " +
                                                 std::to_string(kMaxPaletteEntries)));
    }
  }
  std::vector<Rgba> colors;
  for (uint32_t i = 0; i < count; ++i)
    colors.push_back({file[i * 3], file[i * 3 + 1], file[i * 3 + 2], 255});
  return finish(std::move(colors));
}

PaletteRead readPictureBytes(std::span<const uint8_t> file, const PictureLimits& limits) {
  // Takes the same route as an opened picture: whatever readPicture decodes goes through
  // paletteFromPicture, and its refusals are passed on unchanged.
  PictureResult picture = readPicture(file, limits);
  if (!picture.ok) return refuse(std::move(picture.reason));
  return paletteFromPicture(picture.picture);
}

// Extensions are stored in lower case with their dot, because paletteFormatOf lowers only the file
// name's side of the comparison.
struct FormatRow {
  std::string_view extension;
  PaletteFormat format;
};

constexpr std::array<FormatRow, 6> kFormats{{
    {".pal", PaletteFormat::pal},
    {".gpl", PaletteFormat::gpl},
    {".act", PaletteFormat::act},
    {".hex", PaletteFormat::hex},
    {".png", PaletteFormat::picture},
    {".bmp", PaletteFormat::picture},
}};

// Maps ASCII letters only and ignores the locale, so other bytes in a file name stay as they are.
char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// ---- writing ----

std::vector<uint8_t> bytesOf(const std::string& text) {
  return {text.begin(), text.end()};
}

std::string rgbLine(const Rgba& c) {
  // The longest text, "255 255 255", has 11 characters plus the terminator.
  char text[16];
  std::snprintf(text, sizeof text, "%u %u %u", c.red, c.green, c.blue);
  return text;
}

std::string safeName(std::string_view name) {
  std::string out;
  // A line break in the name would start a new line in the .gpl header, so control characters
  // become spaces. The cast keeps bytes from 0x80 up, as in UTF-8 names, from counting as negative
  // and being replaced.
  for (const char c : name) out += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c;
  return out;
}

PaletteWritten written(std::vector<uint8_t> file) {
  PaletteWritten result;
  result.ok = true;
  result.file = std::move(file);
  return result;
}

// Writes what readGpl accepts: signature, Name and Columns lines, a comment line, then the
// entries. The text after each tab falls beyond the third field, so it is ignored on reading.
PaletteWritten writeGpl(std::span<const uint16_t> colors, std::string_view name) {
  std::string text = std::string(kGplSignature) + "\nName: " + safeName(name) +
                     "\nColumns: " + std::to_string(kSwatchColumns) + "\n#\n";
  for (size_t i = 0; i < colors.size(); ++i) {
    text += rgbLine(widenColor15(colors[i])) + "\tentry " + std::to_string(i) + "\n";
  }
  return written(bytesOf(text));
}

// Lines end in CR LF, which splitLines removes on reading. The unnamed parameter is there only so
// that the function fits ExportRow::write; this format has no place for a name.
PaletteWritten writePal(std::span<const uint16_t> colors, std::string_view) {
  std::string text = std::string(kPalSignature) + "\r\n" + std::string(kPalVersion) + "\r\n" +
                     std::to_string(colors.size()) + "\r\n";
  for (const uint16_t c : colors) text += rgbLine(widenColor15(c)) + "\r\n";
  return written(bytesOf(text));
}

PaletteWritten writeAct(std::span<const uint16_t> colors, std::string_view) {
  // The zero fill makes the unused entries black. The entries fit before the count only because
  // writePalette has limited them to 256.
  std::vector<uint8_t> file(kActWithCountBytes, 0);
  for (size_t i = 0; i < colors.size(); ++i) {
    const Rgba c = widenColor15(colors[i]);
    file[i * 3] = c.red;
    file[i * 3 + 1] = c.green;
    file[i * 3 + 2] = c.blue;
  }
  const size_t count = colors.size();
  // Stored high byte first, as readAct reads it with be16: 16 entries give 00 10, and 256 give 01
  // 00.
  file[kActEntriesBytes] = static_cast<uint8_t>(count >> 8);
  file[kActEntriesBytes + 1] = static_cast<uint8_t>(count);
  file[kActEntriesBytes + 2] = 0xFF;  // no transparent index
  file[kActEntriesBytes + 3] = 0xFF;
  return written(std::move(file));
}

PaletteWritten writePng(std::span<const uint16_t> colors, std::string_view) {
  const uint32_t count = static_cast<uint32_t>(colors.size());
  // Up to 16 colours give a single row of just that width; more give full rows, the height rounded
  // up. 5 colours make a 5 by 1 image and 20 make 16 by 2.
  const uint32_t width = std::min(count, kSwatchColumns);
  const uint32_t height = (count + kSwatchColumns - 1) / kSwatchColumns;
  // Places after the last colour keep index 0 and so show the first colour: with 20 colours, the
  // last 12 pixels of the second row.
  std::vector<uint8_t> pixels(size_t{width} * height, 0);
  // Pixel i shows entry i, so reading the image row by row gives the palette order. The cast loses
  // nothing, as count is at most 256.
  for (uint32_t i = 0; i < count; ++i) pixels[i] = static_cast<uint8_t>(i);
  std::vector<Rgba> palette;
  for (const uint16_t color : colors) palette.push_back(widenColor15(color));
  PngResult png = encodeIndexedPng(width, height, pixels, palette);
  PaletteWritten result;
  if (!png.ok) {
    result.reason = "writing the swatch: " + png.reason;
    return result;
  }
  return written(std::move(png.file));
}

// One line per export format, tying its name, file suffix and writer together, so that
// writePalette needs no switch.
struct ExportRow {
  std::string_view name;
  std::string_view suffix;
  PaletteExport format;
  PaletteWritten (*write)(std::span<const uint16_t>, std::string_view);
};

constexpr std::array<ExportRow, 4> kExports{{
    {"gpl", ".palette.gpl", PaletteExport::gpl, writeGpl},
    {"pal", ".palette.pal", PaletteExport::pal, writePal},
    {"act", ".palette.act", PaletteExport::act, writeAct},
    {"png", ".palette.png", PaletteExport::png, writePng},
}};

const ExportRow& exportRow(PaletteExport format) {
  // The search result is dereferenced without a test for the end, so each PaletteExport value
  // needs its row in kExports.
  return *std::find_if(kExports.begin(), kExports.end(),
                       [&](const ExportRow& row) { return row.format == format; });
}

}  // namespace

std::optional<PaletteFormat> paletteFormatOf(std::string_view fileName) {
  for (const FormatRow& row : kFormats) {
    // Keeps the subtraction below from wrapping for names shorter than the extension.
    if (fileName.size() < row.extension.size()) continue;
    const std::string_view tail = fileName.substr(fileName.size() - row.extension.size());
    if (std::equal(tail.begin(), tail.end(), row.extension.begin(),
                   [](char a, char b) { return lower(a) == b; })) {
      return row.format;
    }
  }
  return std::nullopt;
}

PaletteRead readPalette(PaletteFormat format, std::span<const uint8_t> file,
                        const PictureLimits& limits) {
  // Pictures branch off before the size check, because kMaxPaletteFileBytes applies to palette
  // files only; pictures are held to the caller's limits instead.
  if (format == PaletteFormat::picture) return readPictureBytes(file, limits);
  // Checked before parsing, which bounds the line list that splitLines builds.
  if (file.size() > kMaxPaletteFileBytes) {
    return refuse("the file has " + std::to_string(file.size()) +
                  " bytes; a palette file has at most " + std::to_string(kMaxPaletteFileBytes));
  }
  try {
    switch (format) {
      case PaletteFormat::pal:
        return readPal(file);
      case PaletteFormat::gpl:
        return readGpl(file);
      case PaletteFormat::act:
        return readAct(file);
      case PaletteFormat::hex:
        return readHex(file);
      // Already handled above; the case stands here so that the switch names each format.
      case PaletteFormat::picture:
        break;
    }
  } catch (const std::bad_alloc&) {
    return refuse("out of memory while reading the palette");
  }
  return refuse("unknown palette format");
}

// An indexed picture gives its palette entry by entry, with order and duplicates kept and pixels
// ignored. A true-colour picture gives its distinct 15-bit colours in order of first appearance.
PaletteRead paletteFromPicture(const Picture& picture) {
  if (picture.kind == PictureKind::indexed) {
    if (picture.palette.empty()) return refuse("the picture has no palette");
    std::vector<Rgba> colors;
    for (Rgba c : picture.palette) {
      // Palette files here hold opaque colours, so an entry's transparency is dropped while the
      // entry keeps its place.
      c.alpha = 255;
      colors.push_back(c);
    }
    return finish(std::move(colors));
  }
  try {
    // seen[c]: whether 15-bit colour c is already listed.
    auto seen = std::make_unique<std::array<bool, 32768>>();
    seen->fill(false);
    std::vector<Rgba> colors;
    for (const Rgba& pixel : picture.pixels) {
      // Only fully transparent pixels are left out; a partly transparent one contributes its
      // colour as if opaque.
      if (pixel.alpha == 0) continue;
      bool& listed = (*seen)[color15(pixel)];
      if (listed) continue;
      // Tested only for a colour not yet listed, so the 257th distinct one is refused. All 256
      // places are usable, as no entry is set aside for transparency here.
      if (colors.size() == kMaxPaletteEntries) {
        return refuse("the picture has more than " + std::to_string(kMaxPaletteEntries) +
                      " colours after conversion to 15 bits");
      }
      listed = true;
      // Keeps the 8-bit colour of the first pixel seen. Red 0xF8 and 0xFF both convert to 31, so
      // with equal green and blue the later one is taken as already listed.
      colors.push_back({pixel.red, pixel.green, pixel.blue, 255});
    }
    if (colors.empty()) return refuse("the picture has no opaque pixel");
    return finish(std::move(colors));
  } catch (const std::bad_alloc&) {
    return refuse("out of memory while reading the picture's colours");
  }
}

std::optional<PaletteExport> paletteExportNamed(std::string_view name) {
  for (const ExportRow& row : kExports) {
    // The match is exact, so "GPL" in capitals is not recognised.
    if (row.name == name) return row.format;
  }
  return std::nullopt;
}

std::string_view paletteExportSuffix(PaletteExport format) {
  return exportRow(format).suffix;
}

PaletteWritten writePalette(PaletteExport format, std::span<const uint16_t> colors15,
                            std::string_view name) {
  // The writers depend on this range: writeAct fills a buffer of fixed size, and writePng stores
  // each index in one byte.
  if (colors15.empty() || colors15.size() > kMaxPaletteEntries) {
    PaletteWritten result;
    result.reason = "a palette file holds 1 to " + std::to_string(kMaxPaletteEntries) +
                    " entries; this palette has " + std::to_string(colors15.size());
    return result;
  }
  try {
    return exportRow(format).write(colors15, name);
  } catch (const std::bad_alloc&) {
    PaletteWritten result;
    result.reason = "out of memory while writing the palette";
    return result;
  }
}

// Bit 15 is ignored. Converting the result with color15 gives back the same 15 bits, so exported
// palettes survive being read in again.
Rgba widenColor15(uint16_t color) {
  // Repeats the top three bits in the low ones, so the range is filled evenly: 0 stays 0, 16
  // becomes 128 | 4 = 132, and 31 becomes 248 | 7 = 255. A plain shift would leave white at 248.
  const auto widen = [](uint32_t c) { return static_cast<uint8_t>(c << 3 | c >> 2); };
  return {widen(color & 31), widen(color >> 5 & 31), widen(color >> 10 & 31), 255};
}

}  // namespace tarn
