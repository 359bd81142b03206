// tarn_bench_png_decode FILE: decodes a palette PNG to one byte an index with
// libpng and nothing else, the first half of the reference that
// scripts/bench.sh times `tarn gfx` against (the second half is TarnComp on
// the picture's tiles). It decodes as tarn does: the chunk CRCs checked, the
// zlib stream's Adler-32 not, indices unpacked to bytes. Prints the width and
// height and a sum of the indices, so that the rows are read for certain.

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

struct Decoded {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  std::vector<png_byte> pixels;
  std::vector<png_bytep> rows;
};

// Under setjmp, with no C++ object of its own: libpng's error jump leaves
// this frame.
bool decode(png_structp png, png_infop info, std::FILE* file, Decoded& out) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
  png_read_info(png, info);
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE) png_error(png, "not a palette PNG");
  png_set_packing(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  out.width = png_get_image_width(png, info);
  out.height = png_get_image_height(png, info);
  out.pixels.resize(size_t{out.width} * out.height);
  out.rows.resize(out.height);
  for (png_uint_32 y = 0; y < out.height; ++y) out.rows[y] = &out.pixels[size_t{y} * out.width];
  png_read_image(png, out.rows.data());
  png_read_end(png, nullptr);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: tarn_bench_png_decode FILE\n");
    return 1;
  }
  std::FILE* file = std::fopen(argv[1], "rb");
  if (file == nullptr) {
    std::fprintf(stderr, "Can't open: %s\n", argv[1]);
    return 1;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  Decoded decoded;
  const bool ok = info != nullptr && decode(png, info, file, decoded);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  if (!ok) {
    std::fprintf(stderr, "Can't decode: %s\n", argv[1]);
    return 1;
  }
  uint64_t sum = 0;
  for (const png_byte index : decoded.pixels) sum += index;
  std::printf("%ux%u %llu\n", static_cast<unsigned>(decoded.width),
              static_cast<unsigned>(decoded.height), static_cast<unsigned long long>(sum));
  return 0;
}
