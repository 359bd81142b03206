/*
 * Encodes a fixture to PNG through libpng, with callbacks that collect the output in a byte vector
 * and turn library errors into exceptions. makePng is the common path: the RGBA and palette
 * helpers only fill a fixture and pass it on. The chunk helpers work on the finished bytes without
 * libpng, using big-endian lengths and their own CRC, so a test can alter a file and still keep
 * its checksums valid.
 */
#include "support/png_writer.h"

#include <png.h>

#include <array>
#include <cstring>
#include <stdexcept>

namespace tarn::test {

namespace {

int pngColorType(PngColor color) {
  switch (color) {
    case PngColor::grey:
      return PNG_COLOR_TYPE_GRAY;
    case PngColor::rgb:
      return PNG_COLOR_TYPE_RGB;
    case PngColor::palette:
      return PNG_COLOR_TYPE_PALETTE;
    case PngColor::greyAlpha:
      return PNG_COLOR_TYPE_GRAY_ALPHA;
    case PngColor::rgba:
      return PNG_COLOR_TYPE_RGB_ALPHA;
  }
  return PNG_COLOR_TYPE_RGB_ALPHA;
}

// The io pointer is the output vector that makePng registers with png_set_write_fn, so that vector
// must outlive the writing calls.
void appendData(png_structp png, png_bytep data, size_t size) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}

void flushNothing(png_structp) {}

// libpng requires that its error callback does not return. For calls inside makePng's try block,
// the exception reaches the handler there, which frees the libpng structures.
[[noreturn]] void throwError(png_structp, png_const_charp message) {
  throw std::runtime_error(std::string("png writer: ") + message);
}

void ignoreWarning(png_structp, png_const_charp) {}

// One row packed as the file stores it: samples of under 8 bits packed from
// the high bits of each byte, 16-bit samples big-endian.
Bytes packRow(const PngFixture& fixture, uint32_t y) {
  // Counts samples, not pixels: an RGBA row of 8 pixels has 32. makePng has checked the total, so
  // the pointer below stays within the samples for each row.
  const size_t perRow = size_t{fixture.width} * pngChannels(fixture.color);
  const uint16_t* samples = fixture.samples.data() + y * perRow;
  Bytes row;
  if (fixture.bitDepth == 16) {
    for (size_t i = 0; i < perRow; ++i) {
      row.push_back(static_cast<uint8_t>(samples[i] >> 8));
      row.push_back(static_cast<uint8_t>(samples[i]));
    }
    return row;
  }
  if (fixture.bitDepth == 8) {
    for (size_t i = 0; i < perRow; ++i) row.push_back(static_cast<uint8_t>(samples[i]));
    return row;
  }
  const int perByte = 8 / fixture.bitDepth;
  // Rounds up so that a partly filled last byte is kept: 5 samples of 2 bits, 4 to a byte, need 2
  // bytes. Unused low bits stay 0.
  row.assign((perRow + perByte - 1) / perByte, 0);
  for (size_t i = 0; i < perRow; ++i) {
    // At 2 bits, sample 1 gets shift 8 - 2 * 2 = 4, so it fills bits 5 and 4, just below sample 0.
    const int shift = 8 - fixture.bitDepth * (static_cast<int>(i % perByte) + 1);
    // The mask drops bits above the depth, which would otherwise be merged into the samples before
    // it in the same byte.
    row[i / perByte] |= static_cast<uint8_t>((samples[i] & ((1 << fixture.bitDepth) - 1)) << shift);
  }
  return row;
}

void putU32Be(Bytes& out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

uint32_t getU32Be(const Bytes& in, size_t at) {
  return uint32_t{in[at]} << 24 | uint32_t{in[at + 1]} << 16 | uint32_t{in[at + 2]} << 8 |
         in[at + 3];
}

}  // namespace

int pngChannels(PngColor color) {
  switch (color) {
    case PngColor::grey:
    case PngColor::palette:
      return 1;
    case PngColor::greyAlpha:
      return 2;
    case PngColor::rgb:
      return 3;
    case PngColor::rgba:
      return 4;
  }
  return 4;
}

Bytes makePng(const PngFixture& fixture) {
  // packRow indexes the samples without checks of its own, so the count must be exact before any
  // row is packed. Palette images count one index per pixel.
  if (fixture.samples.size() != size_t{fixture.width} * fixture.height * pngChannels(fixture.color)) {
    throw std::invalid_argument("png writer: sample count does not match the size");
  }
  Bytes out;
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, throwError, ignoreWarning);
  png_infop info = png_create_info_struct(png);
  std::vector<Bytes> rows;
  for (uint32_t y = 0; y < fixture.height; ++y) rows.push_back(packRow(fixture, y));
  std::vector<png_bytep> rowPointers;
  // These point into the buffers owned by rows, which must stay alive and unchanged until
  // png_write_image returns.
  for (Bytes& row : rows) rowPointers.push_back(row.data());
  try {
    png_set_write_fn(png, &out, appendData, flushNothing);
    png_set_IHDR(png, info, fixture.width, fixture.height, fixture.bitDepth, pngColorType(fixture.color),
                 fixture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> plte;
    for (const PngColorEntry& c : fixture.palette) plte.push_back({c.red, c.green, c.blue});
    if (!plte.empty()) png_set_PLTE(png, info, plte.data(), static_cast<int>(plte.size()));
    std::vector<png_byte> alphas;
    png_color_16 transparentColor{};
    if (!fixture.transparency.empty()) {
      // In a palette image, tRNS is a list of alpha bytes, one per leading palette entry. In the
      // other branch it names a single colour to be treated as transparent.
      if (fixture.color == PngColor::palette) {
        for (const uint16_t a : fixture.transparency) alphas.push_back(static_cast<png_byte>(a));
        png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
      } else {
        transparentColor.gray = fixture.transparency[0];
        if (fixture.transparency.size() >= 3) {
          transparentColor.red = fixture.transparency[0];
          transparentColor.green = fixture.transparency[1];
          transparentColor.blue = fixture.transparency[2];
        }
        png_set_tRNS(png, info, nullptr, 0, &transparentColor);
      }
    }
    png_write_info(png, info);
    if (fixture.interlaced) png_set_interlace_handling(png);
    png_write_image(png, rowPointers.data());
    png_write_end(png, nullptr);
  } catch (...) {
    // The structures are freed before rethrowing, so the caller sees the original exception and
    // nothing stays allocated.
    png_destroy_write_struct(&png, &info);
    throw;
  }
  png_destroy_write_struct(&png, &info);
  return out;
}

Bytes makeRgbaPng(uint32_t width, uint32_t height, const std::vector<uint32_t>& rgba) {
  PngFixture fixture;
  fixture.width = width;
  fixture.height = height;
  fixture.color = PngColor::rgba;
  for (const uint32_t c : rgba) {
    // Starts at the top byte, so 0x11223344 yields the samples 0x11, 0x22, 0x33, 0x44 in red,
    // green, blue, alpha order.
    for (int shift = 24; shift >= 0; shift -= 8) fixture.samples.push_back((c >> shift) & 0xFF);
  }
  return makePng(fixture);
}

Bytes makePalettePng(uint32_t width, uint32_t height, int bitDepth,
                     const std::vector<PngColorEntry>& palette, const std::vector<uint8_t>& indices,
                     const std::vector<uint16_t>& alphas) {
  PngFixture fixture;
  fixture.width = width;
  fixture.height = height;
  fixture.color = PngColor::palette;
  fixture.bitDepth = bitDepth;
  fixture.palette = palette;
  fixture.transparency = alphas;
  fixture.samples.assign(indices.begin(), indices.end());
  return makePng(fixture);
}

uint32_t pngCrc(const uint8_t* bytes, size_t size) {
  // Built once, on the first call. Each entry is the effect of eight single-bit steps on one byte
  // value, so the loop below handles a whole byte per lookup.
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

size_t findPngChunk(const Bytes& file, std::string_view type) {
  // Chunks start after the 8-byte signature, which is why 0 can mean that none was found.
  size_t at = 8;
  while (at + 12 <= file.size()) {
    const uint32_t length = getU32Be(file, at);
    if (std::memcmp(file.data() + at + 4, type.data(), 4) == 0) return at;
    // The 12 bytes are the length, type and CRC fields around the data: from offset 8, a chunk
    // with 13 data bytes leads to 8 + 25 = 33.
    at += 12 + size_t{length};
  }
  return 0;
}

void fixPngCrc(Bytes& file, size_t offset) {
  const uint32_t length = getU32Be(file, offset);
  // The CRC covers the type and the data but not the length field, and is stored right after the
  // data.
  putU32Be(file, offset + 8 + length, pngCrc(file.data() + offset + 4, 4 + size_t{length}));
}

void insertPngChunk(Bytes& file, std::string_view before, std::string_view type,
                    const Bytes& data) {
  Bytes chunk(12 + data.size(), 0);
  putU32Be(chunk, 0, static_cast<uint32_t>(data.size()));
  std::memcpy(chunk.data() + 4, type.data(), 4);
  std::copy(data.begin(), data.end(), chunk.begin() + 8);
  putU32Be(chunk, 8 + data.size(), pngCrc(chunk.data() + 4, 4 + data.size()));
  const size_t at = findPngChunk(file, before);
  // Chunks from this point on move by 12 + data.size() bytes, so offsets found earlier must be
  // looked up again. Their CRCs stay valid, since none depends on position.
  file.insert(file.begin() + static_cast<std::ptrdiff_t>(at), chunk.begin(), chunk.end());
}

}  // namespace tarn::test
