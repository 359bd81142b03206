#include "readback/png_encoder.h"

#include <png.h>

#include <csetjmp>
#include <new>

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

}  // namespace

PngResult encodePng(uint32_t width, uint32_t height, std::span<const uint8_t> rgba) {
  PngResult result;
  if (width == 0 || height == 0 || rgba.size() != size_t{width} * height * 4) {
    result.reason = "a picture of " + std::to_string(width) + "x" + std::to_string(height) +
                    " pixels needs " + std::to_string(size_t{width} * height * 4) + " bytes";
    return result;
  }
  // Kept outside the setjmp frame: locals changed after setjmp are not
  // reliable once longjmp returns there.
  std::string error;
  std::vector<png_bytep> rows(height);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, onError, onWarning);
  if (!png) {
    result.reason = "out of memory";
    return result;
  }
  png_infop info = png_create_info_struct(png);
  Sink sink{&result.file, &error};
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    result.file.clear();
    result.reason = error.empty() ? "out of memory" : error;
    return result;
  }
  png_set_write_fn(png, &sink, append, flush);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  for (uint32_t y = 0; y < height; ++y) {
    rows[y] = const_cast<png_bytep>(rgba.data() + size_t{y} * width * 4);
  }
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  result.ok = true;
  return result;
}

}  // namespace tarn
