#pragma once
// Reading an Aseprite file (.aseprite, .ase) held whole in memory into a
// document: canvas, colour mode, palette, layers, frames with their
// durations and cels, and tags. Compositing a frame into a picture is
// aseprite_compositor.h's concern.
//
// Read: the 128-byte header; every frame's header and chunks; layer chunks
// (flags, type, child level, blend mode, opacity, name); cel chunks raw,
// linked and zlib-compressed, with position, opacity and z-index; the
// palette chunk (0x2019), or the older 0x0004 and 0x0011 chunks when no
// 0x2019 chunk is in the file; the tags chunk. Tilemap cels (type 3) are
// kept as cels without pixels: their layers are refused when composited.
// Skipped by their sizes: every other chunk (cel extra, colour profile,
// external files, mask, path, user data, slices, tilesets, and types this
// reader does not know). Of the header, the old speed (frames have their
// durations), the colour count, the pixel ratio and the grid are not read.
//
// Choices where the format leaves room:
// - The palette is the one the first frame defines; palette chunks in later
//   frames (palette changes over time) are skipped, since a conversion has
//   one palette. Entries of 0x0011 chunks (0-63) become (v * 255 + 31) / 63.
// - A linked cel shows the pixels, position, opacity and z-index of the cel
//   it links to; a link must name an earlier frame that has a cel on the
//   same layer.
// - Layer opacity is read only when the header says it is valid (flag bit
//   0); otherwise every layer is opaque (255).
// - A layer whose child level finds no earlier group of a smaller level is
//   a top-level layer.
// - The header's file size may be smaller than the bytes given (trailing
//   bytes are ignored); a file size past the end is a truncated file.
//
// Bounds, checked before anything is allocated: the canvas against
// `PictureLimits` (sides and pixels); every cel's sides the same way; every
// chunk against `maxChunkBytes`; a compressed cel must inflate to exactly
// width x height x bytes a pixel, and never past it; the pixels of all cels
// of the file together to at most maxPixels x 4 bytes.
//
// A damaged file is refused with a reason that names the frame (counted
// from 0) and the chunk (its number in the frame, from 0, and its type);
// the caller adds the file's name.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "graphics/animation_tag.h"
#include "graphics/picture.h"

namespace tarn {

enum class AsepriteColorMode { rgba, grayscale, indexed };

enum class AsepriteLayerType { image, group, tilemap };

struct AsepriteLayer {
  std::string name;
  AsepriteLayerType type = AsepriteLayerType::image;
  bool visible = true;      ///< its own flag (bit 0)
  bool shown = true;        ///< visible, and every group around it visible
  bool background = false;  ///< flag bit 3: indexed pixels of the transparent index stay
  bool reference = false;   ///< flag bit 6: never part of the picture
  uint16_t childLevel = 0;
  int parent = -1;         ///< index of the group it is inside, -1 at the top
  uint16_t blendMode = 0;  ///< 0 normal; others are refused when composited
  uint8_t opacity = 255;
};

/// One cel's pixels, as stored: width x height pixels of the file's depth
/// (4 bytes R, G, B, A; 2 bytes value, alpha; 1 byte index), rows from the top.
struct AsepriteImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> bytes;
};

struct AsepriteCel {
  uint32_t layer = 0;  ///< index into AsepriteDocument::layers
  int32_t x = 0;       ///< canvas position of the image's top left pixel; may be outside
  int32_t y = 0;
  uint8_t opacity = 255;
  int32_t zIndex = 0;    ///< drawn as if on layer `layer + zIndex` (ties: lower z first)
  bool tilemap = false;  ///< a tilemap cel: no image
  uint32_t image = 0;    ///< index into AsepriteDocument::images (not for tilemap cels)
  bool linked = false;   ///< stored as a link to an earlier frame's cel
};

struct AsepriteFrame {
  uint32_t durationMs = 0;
  std::vector<AsepriteCel> cels;  ///< at most one a layer, sorted by layer
};

struct AsepriteDocument {
  uint32_t width = 0;
  uint32_t height = 0;
  AsepriteColorMode colorMode = AsepriteColorMode::rgba;
  /// Indexed files: the index that is clear in every layer but a background one.
  uint8_t transparentIndex = 0;
  /// The entries the palette chunk defines, in index order (entries it leaves
  /// out are opaque black). Empty when the file has no palette chunk.
  std::vector<Rgba> palette;
  std::vector<AsepriteLayer> layers;  ///< bottom layer first
  std::vector<AsepriteFrame> frames;  ///< at least one
  std::vector<AsepriteImage> images;  ///< shared by linked cels
  std::vector<AnimationTag> tags;     ///< in file order; from <= to < frames.size()
};

struct AsepriteResult {
  bool ok = false;
  AsepriteDocument document;  ///< when ok
  std::string reason;         ///< when !ok: one clause, no file name, no line end
};

/// True when `file` starts like an Aseprite file (its magic word at offset 4).
bool isAseprite(std::span<const uint8_t> file);

/// Reads the whole file into a document, within `limits`.
AsepriteResult readAseprite(std::span<const uint8_t> file, const PictureLimits& limits = {});

}  // namespace tarn
