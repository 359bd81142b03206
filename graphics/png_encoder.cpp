#include "graphics/png_encoder.h"

#include <png.h>

#include <csetjmp>
#include <new>
#include <string>

namespace tarn {
namespace {

struct Sink {
  std::vector<uint8_t>* file;
  std::string* error;
};

void append(png_structp png, png_bytep data, png_size_t length) {
  auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
  // No exception may cross libpng's C frames: turn it into a libpng error.
  try {
    sink->file->insert(sink->file->end(), data, data + length);
  } catch (const std::bad_alloc&) {
    png_error(png, "out of memory");
  }
}

void flush(png_structp) {}

// libpng reports errors by calling this and never returning: keep the
// message and jump back to encodePng's setjmp.
[[noreturn]] void onError(png_structp png, png_const_charp message) {
  auto* error = static_cast<std::string*>(png_get_error_ptr(png));
  *error = message;
  png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// The libpng calls alone in a function of their own: nothing in its frame
// changes after setjmp, so nothing is clobbered when an error jumps back
// there. False when libpng reported an error.
bool writeRows(png_structp png, png_infop info, Sink* sink, uint32_t width, uint32_t height,
               const std::vector<png_color>& plte, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, sink, append, flush);
  const int type = plte.empty() ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_PALETTE;
  png_set_IHDR(png, info, width, height, 8, type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!plte.empty()) png_set_PLTE(png, info, plte.data(), static_cast<int>(plte.size()));
  png_set_rows(png, info, rows);
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  return true;
}

// Writes rows of `bytesPerPixel` bytes (4: RGBA; 1: an index into `plte`).
PngResult writePng(uint32_t width, uint32_t height, std::span<const uint8_t> pixels,
                   uint32_t bytesPerPixel, const std::vector<png_color>& plte) {
  PngResult result;
  std::string error;
  std::vector<png_bytep> rows(height);
  for (uint32_t y = 0; y < height; ++y) {
    rows[y] = const_cast<png_bytep>(pixels.data() + size_t{y} * width * bytesPerPixel);
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, onError, onWarning);
  if (!png) {
    result.reason = "out of memory";
    return result;
  }
  png_infop info = png_create_info_struct(png);
  Sink sink{&result.file, &error};
  if (!info || !writeRows(png, info, &sink, width, height, plte, rows.data())) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    result.file.clear();
    result.reason = error.empty() ? "out of memory" : error;
    return result;
  }
  png_destroy_write_struct(&png, &info);
  result.ok = true;
  return result;
}

PngResult refusedSize(uint32_t width, uint32_t height, size_t bytes) {
  PngResult result;
  result.reason = "a picture of " + std::to_string(width) + "x" + std::to_string(height) +
                  " pixels needs " + std::to_string(bytes) + " bytes";
  return result;
}

}  // namespace

PngResult encodePng(uint32_t width, uint32_t height, std::span<const uint8_t> rgba) {
  const size_t bytes = size_t{width} * height * 4;
  if (width == 0 || height == 0 || rgba.size() != bytes) return refusedSize(width, height, bytes);
  return writePng(width, height, rgba, 4, {});
}

PngResult encodeIndexedPng(uint32_t width, uint32_t height, std::span<const uint8_t> indices,
                           std::span<const Rgba> palette) {
  const size_t bytes = size_t{width} * height;
  if (width == 0 || height == 0 || indices.size() != bytes)
    return refusedSize(width, height, bytes);
  PngResult result;
  if (palette.empty() || palette.size() > 256) {
    result.reason = "a palette of " + std::to_string(palette.size()) + " entries (1 to 256 fit)";
    return result;
  }
  for (const uint8_t index : indices) {
    if (index >= palette.size()) {
      result.reason =
          "index " + std::to_string(index) + " past a palette of " + std::to_string(palette.size());
      return result;
    }
  }
  std::vector<png_color> plte;
  for (const Rgba& c : palette) plte.push_back({c.red, c.green, c.blue});
  return writePng(width, height, indices, 1, plte);
}

}  // namespace tarn
