// Indexing. True colour goes through a table of all 32768 15-bit colours
// (index + 1, 0 for "not seen"), so each pixel costs one lookup and the
// count of distinct colours keeps going past 256 for the error message.

#include "graphics/indexed_image.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <new>

#include "format/refusal.h"

namespace tarn {

namespace {

// Index 0 counts as one of these entries, so indexColors accepts at most 255 distinct colours
// besides the transparent one.
constexpr uint32_t kMaxEntries = 256;

uint16_t color15Of(uint32_t rrggbb) {
  return color15(static_cast<uint8_t>(rrggbb >> 16), static_cast<uint8_t>(rrggbb >> 8),
                 static_cast<uint8_t>(rrggbb));
}

std::string hexColor(uint32_t rrggbb) {
  // Room for six hex digits and the terminator; the mask below keeps higher bits from producing
  // more digits.
  char text[8];
  std::snprintf(text, sizeof text, "%06X", rrggbb & 0xFFFFFF);
  return text;
}

// Swaps index `n` with 0 in every image and in the palette.
void swapWithZero(std::vector<IndexedImage>& images, std::vector<uint16_t>& palette, uint8_t n) {
  // The caller must ensure n is below the palette's size, because palette[n] is accessed
  // unchecked.
  if (n == 0) return;
  std::swap(palette[0], palette[n]);
  for (IndexedImage& image : images) {
    for (uint8_t& index : image.indices) {
      // Both directions are decided from the old value in one expression. With n = 3, a 3 becomes
      // 0 and a 0 becomes 3; two separate passes would merge the two indices.
      index = index == n ? uint8_t{0} : index == 0 ? n : index;
    }
  }
}

// Indexed pictures that share one palette: indices kept.
IndexedResult keepIndices(std::span<const Picture> pictures, std::vector<uint16_t> palette,
                          const IndexOptions& options) {
  IndexedResult result;
  for (const Picture& picture : pictures) {
    // The palette stays empty here because the swap below may still reorder the shared one; it is
    // copied into each image at the end.
    result.images.push_back({picture.width, picture.height, picture.indices, {}});
  }
  std::optional<uint32_t> swapIndex = options.transparentIndex;
  if (options.transparentColor) {
    const uint16_t wanted = color15Of(*options.transparentColor);
    const auto found = std::find(palette.begin(), palette.end(), wanted);
    if (found == palette.end()) {
      return refuse<IndexedResult>("no palette entry has the transparent colour " +
                                   hexColor(*options.transparentColor));
    }
    swapIndex = static_cast<uint32_t>(found - palette.begin());
  }
  if (swapIndex) {
    // This check must come before the narrowing to uint8_t, which would turn index 256 into 0 and
    // silently skip the swap.
    if (*swapIndex >= palette.size()) {
      return refuse<IndexedResult>("transparent index " + std::to_string(*swapIndex) +
                                   " is not below the palette's " + std::to_string(palette.size()) +
                                   " entries");
    }
    swapWithZero(result.images, palette, static_cast<uint8_t>(*swapIndex));
  }
  for (IndexedImage& image : result.images) image.palette = palette;
  result.ok = true;
  return result;
}

// The colour of pixel i of any picture, as true colour.
Rgba pixelColor(const Picture& picture, size_t i) {
  return picture.kind == PictureKind::trueColor ? picture.pixels[i]
                                                : picture.palette[picture.indices[i]];
}

IndexedResult indexColors(std::span<const Picture> pictures, const IndexOptions& options) {
  if (options.transparentIndex) {
    return refuse<IndexedResult>(
        "a transparent index needs an indexed picture; this one is true colour");
  }
  // slot[c]: the index of 15-bit colour c, 0 when not yet seen (index 0 is
  // never handed out through the table).
  auto slot = std::make_unique<std::array<uint16_t, 32768>>();
  slot->fill(0);
  std::vector<uint16_t> palette{0};
  // Kept as an int so that -1 can mean "none": no 15-bit colour compares equal to it.
  int transparent = -1;
  if (options.transparentColor) {
    transparent = color15Of(*options.transparentColor);
    palette[0] = static_cast<uint16_t>(transparent);
  }
  uint32_t distinct = 0;
  IndexedResult result;
  for (const Picture& picture : pictures) {
    IndexedImage image{picture.width, picture.height, {}, {}};
    // Widening before the multiplication keeps large dimensions from wrapping in 32 bits.
    const size_t count = size_t{picture.width} * picture.height;
    image.indices.resize(count);
    for (size_t i = 0; i < count; ++i) {
      const Rgba c = pixelColor(picture, i);
      const uint16_t c15 = color15(c);
      // Such pixels bypass the table, so they neither use up an index nor add to the distinct
      // count.
      if (c.alpha == 0 || c15 == transparent) {
        image.indices[i] = 0;
        continue;
      }
      // A reference into the table, so that assigning a new index below also records it for later
      // pixels and later pictures.
      uint16_t& index = (*slot)[c15];
      if (index == 0) {
        ++distinct;
        index = static_cast<uint16_t>(distinct);
        // Entry 0 is already present, so the 255th colour brings the palette to 256 entries. From
        // the 256th on, colours are counted but not stored.
        if (distinct < kMaxEntries) palette.push_back(c15);
      }
      // The cast truncates indices above 255, but they exist only when distinct has reached 256,
      // and then the refusal below discards the images.
      image.indices[i] = static_cast<uint8_t>(index);
    }
    result.images.push_back(std::move(image));
  }
  if (distinct >= kMaxEntries) {
    IndexedResult refused = refuse<IndexedResult>(
        "the picture has " + std::to_string(distinct) + " colours after conversion to 15 bits; " +
        std::to_string(kMaxEntries - 1) + " fit beside the transparent index 0");
    refused.tooManyColors = true;
    refused.colorCount = static_cast<uint32_t>(distinct);
    return refused;
  }
  for (IndexedImage& image : result.images) image.palette = palette;
  result.ok = true;
  return result;
}

}  // namespace

uint8_t maxIndexOf(std::span<const uint8_t> indices) {
  uint8_t highest = 0;
  for (const uint8_t index : indices) highest = index > highest ? index : highest;
  return highest;
}

uint8_t IndexedImage::maxIndex() const {
  return maxIndexOf(indices);
}

std::vector<uint16_t> palette15(const Picture& picture) {
  std::vector<uint16_t> palette;
  palette.reserve(picture.palette.size());
  for (const Rgba& entry : picture.palette) palette.push_back(color15(entry));
  return palette;
}

IndexedResult indexPicture(const Picture& picture, const IndexOptions& options) {
  // Wraps the picture in a span of one, without copying it, so both entry points follow the same
  // rules.
  return indexPictures(std::span<const Picture>(&picture, 1), options);
}

IndexedResult indexPictures(std::span<const Picture> pictures, const IndexOptions& options) {
  if (options.transparentColor && options.transparentIndex) {
    return refuse<IndexedResult>("a transparent colour and a transparent index exclude each other");
  }
  try {
    // With no pictures this is false, so the call goes to indexColors and succeeds with an empty
    // image list.
    bool allIndexed = !pictures.empty();
    std::vector<uint16_t> shared;
    for (const Picture& picture : pictures) {
      if (picture.kind != PictureKind::indexed) {
        allIndexed = false;
        break;
      }
      std::vector<uint16_t> own = palette15(picture);
      // Both palettes are padded with black to the longer length before comparing. With 16 and 20
      // entries, the last four of the longer one must be black to match.
      const size_t size = std::max(own.size(), shared.size());
      own.resize(size, 0);
      // The first picture has nothing to be compared with; without this test its palette would be
      // held against an all-black one.
      if (&picture != &pictures.front()) {
        shared.resize(size, 0);
        if (own != shared) {
          allIndexed = false;
          break;
        }
      }
      // At this point own equals the padded shared palette, so moving it keeps the longest length
      // seen so far.
      shared = std::move(own);
    }
    if (allIndexed) return keepIndices(pictures, std::move(shared), options);
    return indexColors(pictures, options);
  } catch (const std::bad_alloc&) {
    return refuse<IndexedResult>("out of memory while indexing the picture");
  }
}

}  // namespace tarn
