#include "tools/tarnunpack/unpack_input.h"

#include <array>

#include "tools/tarnunpack/tarnunpack_letters.h"

namespace tarn {
namespace {

// TarnUnpack reads C strictly, within what it reads of any input.
constexpr CArraySyntax kCompatibleCSyntax = {.loose = false, .maxTextBytes = kMaxUnpackStreamInput};

// The largest palette the target holds: 256 colours of 2 bytes.
constexpr size_t kMaxPaletteBytes = 512;

// The largest preview: 2^24 pixels (4096 x 4096), far beyond any screen or
// tile set of the handheld, and 48 MiB of BMP to render.
constexpr uint64_t kMaxPreviewPixels = uint64_t{1} << 24;

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::string fileBaseName(std::string_view path) {
  const size_t slash = path.find_last_of("/\\");
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) name = name.substr(0, dot);
  return std::string(name);
}

std::vector<uint16_t> colorsOf(std::span<const uint8_t> bytes) {
  std::vector<uint16_t> colors;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    colors.push_back(static_cast<uint16_t>(bytes[i] | bytes[i + 1] << 8));
  }
  return colors;
}

std::string number(uint64_t value) {
  return std::to_string(value);
}

// Where an image's shape comes from before the data's size is known.
struct ShapeHints {
  bool ok = false;
  std::string error;
  ImageShape shape;
  bool heightKnown = false;
};

ShapeHints shapeHints(const UnpackInput& input, const UnpackSettings& settings) {
  ShapeHints hints;
  ImageShape& shape = hints.shape;
  const std::optional<Dimension>& declared = input.declared;
  const bool declaresCharacters = declared && declared->form == Dimension::Form::characters;
  const bool declaresBitmap = declared && declared->form == Dimension::Form::bitmap;

  if (settings.depth == 16) {
    shape.layout = ImageLayout::rawBitmap;
  } else if (settings.bitmapFormat) {
    shape.layout = ImageLayout::indexBitmap;
  } else if (declaresCharacters) {
    shape.layout = ImageLayout::characters;
  } else if (declaresBitmap) {
    shape.layout = input.elementBytes == 2 ? ImageLayout::rawBitmap : ImageLayout::indexBitmap;
  } else if (input.record.layout) {
    shape.layout = *input.record.layout;
  }
  // The declaration describes the data only in the layout it was written for.
  const bool useDeclared = (declaresCharacters && shape.layout == ImageLayout::characters) ||
                           (declaresBitmap && shape.layout != ImageLayout::characters);

  const size_t entries = input.palette.size();
  if (shape.layout == ImageLayout::rawBitmap) {
    shape.bitsPerPixel = 16;
  } else if (settings.depth != 0) {
    shape.bitsPerPixel = settings.depth == 2 ? 4 : settings.depth;
    shape.reduced = settings.depth == 2;
  } else if (useDeclared && shape.layout == ImageLayout::characters) {
    const uint64_t characterBytes = declared->a * input.elementBytes;
    switch (characterBytes) {
      case 8:
        shape.bitsPerPixel = 1;
        break;
      case 16:
        shape.bitsPerPixel = 4;
        shape.reduced = true;
        break;
      case 32:
        // 4 bpp, or 8 bpp rows cut to 4 bytes: only the palette tells.
        shape.bitsPerPixel = entries == 256 ? 8 : 4;
        shape.halfRows = entries == 256;
        break;
      case 64:
        shape.bitsPerPixel = 8;
        break;
      default:
        hints.error = "characters of " + number(characterBytes) +
                      " bytes have no depth; give the depth with -D";
        return hints;
    }
  } else if (entries == 2 || entries == 16 || entries == 256) {
    shape.bitsPerPixel = entries == 2 ? 1 : entries == 16 ? 4 : 8;
  } else {
    hints.error = "give the depth with -D";
    return hints;
  }

  if (settings.width != 0) {
    shape.width = settings.width;
  } else if (useDeclared) {
    if (declared->a > 0xFFFFFFFFu / 8 || declared->b > 0xFFFFFFFFu || declared->c > 0xFFFFFFFFu) {
      hints.error = "the declaration gives no usable size";
      return hints;
    }
    hints.heightKnown = true;
    if (shape.layout == ImageLayout::characters) {
      shape.width = static_cast<uint32_t>(declared->b);
      shape.height = static_cast<uint32_t>(declared->c);
    } else if (shape.layout == ImageLayout::rawBitmap) {
      shape.width = static_cast<uint32_t>(declared->a);
      shape.height = static_cast<uint32_t>(declared->b);
    } else {
      // The declared row size is bitsPerPixel x width / 8, or the bytes of a
      // row with the 2-bit reduction (four pixels each).
      const uint64_t width = shape.reduced ? declared->a * 4 : declared->a * 8 / shape.bitsPerPixel;
      shape.width = static_cast<uint32_t>(width);
      shape.height = static_cast<uint32_t>(declared->b);
    }
  } else {
    hints.error = "give the width with -W";
    return hints;
  }
  hints.ok = true;
  return hints;
}

// u32 characters: each character's bytes were grouped into words, the last
// one completed with zero bytes. Takes the completion out again.
bool ungroupWords(UnpackInput& input, size_t headerBytes, std::string& error) {
  if (input.data.size() == headerBytes) return true;  // no characters, nothing to take out
  UnpackSettings declaredOnly;
  const ShapeHints hints = shapeHints(input, declaredOnly);
  if (!hints.ok) {
    error = hints.error;
    return false;
  }
  // Every character holds at least one byte, so at least one word.
  const uint64_t characters = characterCount(hints.shape);
  if (characters > (input.data.size() - headerBytes) / 4) {
    error = "lists " + number((input.data.size() - headerBytes) / 4) + " words, fewer than its " +
            number(characters) + " characters take";
    return false;
  }
  const std::vector<uint32_t> sizes = characterSizes(hints.shape);
  std::vector<uint8_t> bytes(input.data.begin(), input.data.begin() + headerBytes);
  size_t at = headerBytes;
  for (size_t i = 0; i < sizes.size(); ++i) {
    const size_t size = sizes[i];
    const size_t words = (size + 3) / 4;
    if (at + words * 4 > input.data.size()) {
      error = "the words listed end inside character " + number(i);
      return false;
    }
    bytes.insert(bytes.end(), input.data.begin() + at, input.data.begin() + at + size);
    at += words * 4;
  }
  if (at != input.data.size()) {
    error = "lists " + number((input.data.size() - at) / 4) + " words after the last character";
    return false;
  }
  input.data = std::move(bytes);
  return true;
}

// Whether the items listed agree with the declaration. Always: the counts
// the tools write (N, N/2) must match the items exactly, a palette's at most
// (the 1 bpp palette lists none of its 2 entries: C fills them with 0).
// Strictly (-v) also: the dimension must evaluate as C evaluates it, and no
// array may list more items than it declares (C refuses or drops them); the
// other dimensions must match exactly, except the image forms, which count
// the whole image while Bmp2Tarn lists only the pixels its layout stores.
bool checkCount(const CArray& array, const Dimension& dimension, bool strict, std::string& error) {
  const uint64_t items = array.bytes.size() / array.elementBytes;
  const std::string where = displayName(array.name) + " (line " + number(array.line) + ")";
  const bool palette = isPaletteName(array.name);
  const bool countForm =
      dimension.form == Dimension::Form::count || dimension.form == Dimension::Form::half;
  const bool imageForm =
      dimension.form == Dimension::Form::characters || dimension.form == Dimension::Form::bitmap;
  if (!countForm && !strict) return true;
  if (!dimension.evaluated) {
    error =
        where + " declares a size that cannot be evaluated: [" + displayName(array.dimension) + "]";
    return false;
  }
  const bool atMost = palette || imageForm;
  if (atMost ? items <= dimension.value : items == dimension.value) return true;
  error = where + " declares " + number(dimension.value) + " items but lists " + number(items);
  return false;
}

bool readText(std::span<const uint8_t> file, bool strict, UnpackInput& input, std::string& error) {
  const CArraysResult parsed =
      parseCArrays(std::string_view(reinterpret_cast<const char*>(file.data()), file.size()),
                   kCompatibleCSyntax);
  if (!parsed.ok) {
    error = parsed.reason;
    return false;
  }
  const CArray* palette = nullptr;
  std::vector<const CArray*> data;
  for (const CArray& array : parsed.arrays) {
    if (isPaletteName(array.name)) {
      if (palette != nullptr) {
        error =
            "holds two palettes, " + displayName(palette->name) + " and " + displayName(array.name);
        return false;
      }
      palette = &array;
    } else {
      data.push_back(&array);
    }
  }
  // TarnComp's one u8 array is named after its input, which may itself end
  // in "_Palette"; Bmp2Tarn's palettes are u16 or u32 and never come alone.
  if (data.empty() && palette != nullptr && palette->elementBytes == 1) {
    data.push_back(palette);
    palette = nullptr;
  }
  if (data.empty()) {
    error = parsed.arrays.empty() ? "holds no array" : "holds no data array, only a palette";
    return false;
  }
  if (data.size() > 1) {
    error = "holds " + number(data.size()) + " data arrays (" + displayName(data[0]->name) + ", " +
            displayName(data[1]->name) + "); give each its own file";
    return false;
  }
  if (palette != nullptr) {
    if (palette->elementBytes == 1) {
      error = "palette " + displayName(palette->name) + " is no array of u16 or u32";
      return false;
    }
    const Dimension declared = readDimension(palette->dimension);
    if (!checkCount(*palette, declared, strict, error)) return false;
    if (declared.value * palette->elementBytes > kMaxPaletteBytes) {
      error = "palette " + displayName(palette->name) + " declares more than 256 colours";
      return false;
    }
    if (palette->bytes.size() > kMaxPaletteBytes) {
      error = "palette " + displayName(palette->name) + " lists more than 256 colours";
      return false;
    }
    input.paletteBytes = palette->bytes;
    // The entries the array does not list are 0, as in memory.
    if (declared.form == Dimension::Form::count || declared.form == Dimension::Form::half) {
      input.paletteBytes.resize(declared.value * palette->elementBytes, 0);
    }
    input.palette = colorsOf(input.paletteBytes);
  }
  const CArray& array = *data[0];
  const Dimension dimension = readDimension(array.dimension);
  if (!checkCount(array, dimension, strict, error)) return false;
  input.data = array.bytes;
  input.dataName = array.name;
  input.elementBytes = array.elementBytes;
  input.record = readNameRecord(array.name);
  input.exactChain = true;
  // After a stage the array is the stage's block, declared by its length only.
  if (input.record.stages.empty() && (dimension.form == Dimension::Form::characters ||
                                      dimension.form == Dimension::Form::bitmap)) {
    input.declared = dimension;
    if (dimension.form == Dimension::Form::characters && array.elementBytes == 4) {
      const size_t headerBytes = dimension.d * 4;
      if (headerBytes > input.data.size()) {
        error = "lists fewer words than its header";
        return false;
      }
      if (!ungroupWords(input, headerBytes, error)) return false;
    }
  }
  return true;
}

bool readBinary(std::span<const uint8_t> file, std::string_view path,
                const UnpackSettings& settings, UnpackInput& input, std::string& error) {
  size_t paletteBytes = 0;
  if (settings.depth != 0 && settings.depth != 16 && settings.writePalette) {
    const size_t entries = settings.depth == 8 ? 256 : settings.depth == 1 ? 2 : 16;
    paletteBytes = entries * 2;
    if (file.size() < paletteBytes) {
      error = "the file is shorter than the palette of " + number(entries) + " colours (" +
              number(paletteBytes) + " bytes) that -D " + number(settings.depth) +
              " puts in front of the data; give -n when there is none";
      return false;
    }
  }
  input.paletteBytes.assign(file.begin(), file.begin() + paletteBytes);
  input.palette = colorsOf(input.paletteBytes);
  input.data.assign(file.begin() + paletteBytes, file.end());
  input.dataName = fileBaseName(path);
  input.record.stages = readNameRecord(input.dataName).stages;
  input.exactChain = !input.record.stages.empty();
  return true;
}

}  // namespace

UnpackInputResult readUnpackInput(std::span<const uint8_t> file, std::string_view path,
                                  const UnpackSettings& settings) {
  UnpackInputResult result;
  UnpackInput& input = result.input;
  input.text = looksLikeCSource(file) || endsWith(path, ".c") || endsWith(path, ".h");
  result.ok = input.text ? readText(file, settings.mode == UnpackMode::verify, input, result.error)
                         : readBinary(file, path, settings, input, result.error);
  return result;
}

ShapeResult resolveShape(const UnpackInput& input, const UnpackSettings& settings,
                         uint64_t dataBytes) {
  ShapeResult result;
  const ShapeHints hints = shapeHints(input, settings);
  if (!hints.ok) {
    result.error = hints.error;
    return result;
  }
  ImageShape shape = hints.shape;
  const std::string depth = shape.layout == ImageLayout::rawBitmap
                                ? "15-bit colours"
                                : number(storedBits(shape)) + "-bit pixels";
  const uint64_t perRow = bytesPerImageRow(shape);
  if (perRow == 0) {
    result.error = "rows " + number(shape.width) + " pixels wide of " + depth + " store no bytes";
    return result;
  }
  if (hints.heightKnown) {
    const uint64_t expected = perRow * shape.height;
    if (expected != dataBytes) {
      result.error = "holds " + number(dataBytes) + " bytes of image data, but " +
                     number(shape.width) + "x" + number(shape.height) + " pixels of " + depth +
                     " take " + number(expected);
      return result;
    }
  } else {
    if (dataBytes % perRow != 0 || dataBytes == 0) {
      result.error = number(dataBytes) + " bytes of image data are no whole number of rows " +
                     number(shape.width) + " pixels wide of " + depth + " (" + number(perRow) +
                     " bytes each)";
      return result;
    }
    if (dataBytes / perRow > 0x7FFFFFFF) {
      result.error = "the image would be " + number(dataBytes / perRow) + " rows high";
      return result;
    }
    shape.height = static_cast<uint32_t>(dataBytes / perRow);
  }
  if (shape.height == 0) {
    result.error = "the image has no rows";
    return result;
  }
  if (uint64_t{shape.width} * shape.height > kMaxPreviewPixels) {
    result.error = number(shape.width) + "x" + number(shape.height) +
                   " pixels are more than a preview shows (" + number(kMaxPreviewPixels) + ")";
    return result;
  }
  result.shape = shape;
  result.ok = true;
  return result;
}

}  // namespace tarn
