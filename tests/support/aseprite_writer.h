#pragma once
// A small writer of Aseprite files for test fixtures: the header, frames,
// layer chunks, cel chunks (raw, linked, zlib-compressed, tilemap), a palette
// chunk (new or old form), a tags chunk and a user-data chunk that readers
// skip; and a helper that finds a chunk in the result, for breaking files
// in the ways a reader must survive.

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/picture.h"
#include "support/test_support.h"

namespace tarn::test {

struct AseLayer {
  std::string name;
  uint16_t flags = 1;  ///< 1 visible, 8 background, 64 reference
  uint16_t type = 0;   ///< 0 image, 1 group, 2 tilemap
  uint16_t childLevel = 0;
  uint16_t blendMode = 0;
  uint8_t opacity = 255;
};

enum class AseCelKind : uint16_t { raw = 0, linked = 1, compressed = 2, tilemap = 3 };

struct AseCel {
  uint16_t layer = 0;
  int16_t x = 0;
  int16_t y = 0;
  uint8_t opacity = 255;
  AseCelKind kind = AseCelKind::raw;
  int16_t zIndex = 0;
  uint16_t width = 0;   ///< raw, compressed
  uint16_t height = 0;  ///< raw, compressed
  /// Raw and compressed: the pixels as stored (4, 2 or 1 bytes each).
  Bytes pixels;
  uint16_t linkedFrame = 0;  ///< linked
};

/// A raw or compressed cel of w x h pixels at (x, y).
AseCel imageCel(uint16_t layer, int16_t x, int16_t y, uint16_t w, uint16_t h, Bytes pixels,
                AseCelKind kind = AseCelKind::raw);

/// A cel showing frame `frame`'s cel on the same layer.
AseCel linkedCel(uint16_t layer, uint16_t frame);

struct AseFrame {
  uint16_t durationMs = 100;
  std::vector<AseCel> cels;
  bool useOldChunkCount = false;  ///< leave the new chunk count 0
};

struct AseTag {
  std::string name;
  uint16_t from = 0;
  uint16_t to = 0;
  uint8_t direction = 0;
  uint16_t repeat = 0;
};

enum class AsePaletteForm { none, current, old256, old64 };

struct AseFile {
  uint16_t width = 8;
  uint16_t height = 8;
  uint16_t depth = 32;  ///< 32, 16 or 8
  bool layerOpacityValid = true;
  uint8_t transparentIndex = 0;
  std::vector<AseLayer> layers;
  AsePaletteForm paletteForm = AsePaletteForm::current;
  std::vector<Rgba> palette;  ///< written in frame 0 when not empty
  std::vector<AseTag> tags;   ///< written in frame 0 when not empty
  bool userData = true;       ///< a user-data chunk after the layers
  std::vector<AseFrame> frames;
};

/// The whole file. Frame 0 holds, in order: the palette, the layers, a user
/// data chunk, the tags, then its cels; later frames hold their cels only.
Bytes makeAseprite(const AseFile& file);

/// Offset of the n-th chunk (from 0) of `type` in frame `frame` of a file
/// made by makeAseprite: the offset of its size field. Throws
/// std::out_of_range when there is none (a test reports it as a failure).
size_t findAseChunk(const Bytes& file, uint16_t type, size_t frame = 0, size_t n = 0);

/// Offset of frame `frame`'s header.
size_t findAseFrame(const Bytes& file, size_t frame);

/// Whether layer `layer` of the fixture is shown: visible, and every group
/// around it visible (the reference side of the tests).
bool aseLayerShown(const AseFile& file, size_t layer);

/// The cel frame `frame` shows on layer `layer`, following links; null for none.
const AseCel* aseCelOf(const AseFile& file, size_t frame, size_t layer);

/// Little-endian stores into a file being broken.
void putWord(Bytes& file, size_t at, uint16_t value);
void putDword(Bytes& file, size_t at, uint32_t value);

}  // namespace tarn::test
