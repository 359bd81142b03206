// PNG through libpng. The file is read from memory by a read callback. Two
// functions run under setjmp: one reads the header and sets the transforms,
// the other reads the rows into buffers the caller sized beforehand, so that
// no allocation and no C++ object with a destructor sits in a frame that
// libpng's error jump leaves.
//
// Transforms: palette images are only unpacked to a byte an index (indices
// and palette stay as stored); every other colour type is expanded to 8-bit
// RGBA: grey to RGB, low grey depths to 8 bits, tRNS to alpha, 16-bit
// channels to their high byte, a filler of 255 where there is no alpha.

#include "graphics/png_picture.h"

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "format/refusal.h"

namespace tarn {

namespace {

constexpr size_t kSignatureSize = 8;

struct Reader {
  std::span<const uint8_t> file;
  size_t position = 0;
  /// Where reading must stop: see imageDataBudget.
  uint64_t budgetEnd = UINT64_MAX;
  char message[256] = {};
};

void readFromMemory(png_structp png, png_bytep out, size_t size) {
  auto* reader = static_cast<Reader*>(png_get_io_ptr(png));
  if (size > reader->file.size() - reader->position) {
    png_error(png, "the file ends early");
  }
  if (reader->position + size > reader->budgetEnd) {
    png_error(png, "the compressed image data goes on far past what the rows need");
  }
  std::memcpy(out, reader->file.data() + reader->position, size);
  reader->position += size;
}

// Records libpng's message and jumps back to the setjmp of the running step.
[[noreturn]] void onError(png_structp png, png_const_charp message) {
  auto* reader = static_cast<Reader*>(png_get_error_ptr(png));
  std::snprintf(reader->message, sizeof reader->message, "%s", message);
  png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// What the header step learns.
struct Header {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int bitDepth = 0;
  int colorType = 0;
  int channelsBits = 0;  // bits of a source pixel
  bool indexed = false;
};

// Reads up to the image data and sets the transforms. Returns false on a
// libpng error (message in the reader).
bool readHeader(png_structp png, png_infop info, Header& header, const PictureLimits& limits) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_user_limits(png, limits.maxSide, limits.maxSide);
  png_set_chunk_malloc_max(png, static_cast<png_alloc_size_t>(limits.maxChunkBytes));
  // Text, profiles and the like are never read: skipped unopened, their
  // compressed forms cannot inflate to gigabytes behind a small file.
  static constexpr png_byte kIgnored[] = "tEXt\0zTXt\0iTXt\0iCCP\0sPLT\0eXIf";
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kIgnored, 6);
  png_set_chunk_cache_max(png, 1000);
  // Every IDAT byte is already covered by its chunk's CRC-32, which stays
  // checked; the zlib stream's own Adler-32 adds a tenth to the read time
  // and would only catch a faulty encoder.
  png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
  png_set_sig_bytes(png, 0);
  png_read_info(png, info);
  header.width = png_get_image_width(png, info);
  header.height = png_get_image_height(png, info);
  header.bitDepth = png_get_bit_depth(png, info);
  header.colorType = png_get_color_type(png, info);
  header.channelsBits = header.bitDepth * png_get_channels(png, info);
  header.indexed = header.colorType == PNG_COLOR_TYPE_PALETTE;
  if (header.indexed) {
    png_set_packing(png);
  } else {
    png_set_expand(png);  // low grey depths to 8 bits, tRNS to alpha
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  return true;
}

// Reads all rows into `rows` (one pointer a row, into the caller's buffer).
bool readRows(png_structp png, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  return true;
}

// Reads the chunks after the image data, checking their CRCs.
bool readEnd(png_structp png) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_end(png, nullptr);
  return true;
}

// The palette and tRNS of an indexed image.
void readPalette(png_structp png, png_infop info, std::vector<Rgba>& palette) {
  png_colorp entries = nullptr;
  int count = 0;
  if (png_get_PLTE(png, info, &entries, &count) == 0) count = 0;
  png_bytep alphas = nullptr;
  int alphaCount = 0;
  png_color_16p unused = nullptr;
  if (png_get_tRNS(png, info, &alphas, &alphaCount, &unused) == 0) alphaCount = 0;
  palette.resize(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const uint8_t alpha = i < alphaCount ? alphas[i] : 255;
    palette[i] = Rgba{entries[i].red, entries[i].green, entries[i].blue, alpha};
  }
}

uint32_t readU32Be(const uint8_t* bytes) {
  return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

// libpng's messages are short sentences of its own; they follow a prefix
// that says where they come from.
std::string pngReason(const Reader& reader) {
  return std::string("corrupt PNG: ") + (reader.message[0] ? reader.message : "unknown error");
}

// The file bytes the rows may take to read. libpng inflates the image data
// to the end of its deflate stream when the last row is read, and only then
// says there was too much: a few megabytes of extra data behind a small
// picture inflate to gigabytes. A stream that holds only the rows is never
// much larger than the rows themselves (stored deflate blocks add 5 bytes
// in 65535, chunk headers 12 bytes a chunk, interlacing a filter byte a row
// of each pass), so three times the rows and 64 KiB is a bound no encoder
// reaches.
uint64_t imageDataBudget(const Header& header) {
  const uint64_t rowBytes = (uint64_t{header.width} * header.channelsBits + 7) / 8 + 1;
  return 3 * rowBytes * header.height + 64 * 1024;
}

// Owns the libpng structures.
struct PngHandles {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngHandles() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

}  // namespace

bool isPng(std::span<const uint8_t> file) {
  return file.size() >= kSignatureSize && png_sig_cmp(file.data(), 0, kSignatureSize) == 0;
}

PictureResult readPngPicture(std::span<const uint8_t> file, const PictureLimits& limits) {
  // The size is judged from the header chunk before libpng sees it, whose
  // own limit gives only "Invalid IHDR data".
  if (file.size() >= 24 && std::memcmp(file.data() + 12, "IHDR", 4) == 0) {
    const uint32_t width = readU32Be(file.data() + 16);
    const uint32_t height = readU32Be(file.data() + 20);
    if (std::string reason = checkPictureSize(width, height, limits); !reason.empty()) {
      return refuse<PictureResult>(reason);
    }
  }
  Reader reader;
  reader.file = file;
  PngHandles handles;
  handles.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, onError, onWarning);
  if (handles.png == nullptr) return refuse<PictureResult>("out of memory for the PNG reader");
  handles.info = png_create_info_struct(handles.png);
  if (handles.info == nullptr) return refuse<PictureResult>("out of memory for the PNG reader");
  png_set_read_fn(handles.png, &reader, readFromMemory);

  Header header;
  if (!readHeader(handles.png, handles.info, header, limits))
    return refuse<PictureResult>(pngReason(reader));
  const uint64_t pixels = uint64_t{header.width} * header.height;
  if (std::string reason = checkPictureSize(header.width, header.height, limits); !reason.empty()) {
    return refuse<PictureResult>(reason);
  }

  PictureResult result;
  Picture& picture = result.picture;
  picture.width = header.width;
  picture.height = header.height;
  picture.sourceBits = static_cast<uint16_t>(header.channelsBits);
  std::vector<png_bytep> rows(header.height);
  try {
    if (header.indexed) {
      picture.kind = PictureKind::indexed;
      picture.indices.resize(pixels);
      for (uint32_t y = 0; y < header.height; ++y) {
        rows[y] = picture.indices.data() + uint64_t{y} * header.width;
      }
    } else {
      picture.kind = PictureKind::trueColor;
      picture.pixels.resize(pixels);
      static_assert(sizeof(Rgba) == 4, "rows are read straight into the pixels");
      auto* bytes = reinterpret_cast<png_bytep>(picture.pixels.data());
      for (uint32_t y = 0; y < header.height; ++y) rows[y] = bytes + uint64_t{y} * header.width * 4;
    }
  } catch (const std::bad_alloc&) {
    return refuse<PictureResult>("out of memory for a " + std::to_string(header.width) + "x" +
                                 std::to_string(header.height) + " picture");
  }
  reader.budgetEnd = reader.position + imageDataBudget(header);
  if (!readRows(handles.png, rows.data())) return refuse<PictureResult>(pngReason(reader));
  // The chunks after the image are skipped unopened, whatever their size.
  reader.budgetEnd = UINT64_MAX;
  if (!readEnd(handles.png)) return refuse<PictureResult>(pngReason(reader));

  if (header.indexed) {
    readPalette(handles.png, handles.info, picture.palette);
    uint8_t highest = 0;
    for (const uint8_t index : picture.indices) highest = index > highest ? index : highest;
    if (picture.palette.size() <= highest) picture.palette.resize(size_t{highest} + 1, Rgba{});
  }
  result.ok = true;
  return result;
}

}  // namespace tarn
