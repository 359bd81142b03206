/*
 * Turns the bytes of an Aseprite file into a document in one forward pass: the header, then each
 * frame, then each chunk of that frame. A Reader holds the growing document and the state that
 * later chunks need, such as the group stack, the remaining pixel budget and the two palettes.
 * Parsing steps return a reason string, and an empty one means go on; the first non-empty one
 * stops the pass and becomes the result's reason. Chunk fields are read through a Cursor over that
 * chunk's bytes alone, so a damaged chunk cannot read into its neighbour. Order matters: a layer
 * must be read before its cels, and a frame's cels must be sorted before a later frame links to
 * them.
 */
#include "graphics/aseprite_reader.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <new>
#include <optional>
#include <string_view>

namespace tarn {
namespace {

constexpr size_t kHeaderBytes = 128;
constexpr size_t kFrameHeaderBytes = 16;
// A chunk's stored size counts these 6 bytes too, as a frame's size counts its 16, so the data of
// a chunk of size 20 is 14 bytes.
constexpr size_t kChunkHeaderBytes = 6;
constexpr uint16_t kFileMagic = 0xA5E0;
constexpr uint16_t kFrameMagic = 0xF1FA;

// The types readChunk acts on. The enum is unscoped so that its values compare directly with the
// raw 16-bit type from the file, which may hold a value not listed here.
enum ChunkType : uint16_t {
  oldPalette = 0x0004,
  oldPalette64 = 0x0011,
  layerChunk = 0x2004,
  celChunk = 0x2005,
  tagsChunk = 0x2018,
  paletteChunk = 0x2019,
};

struct ChunkName {
  uint16_t type;
  std::string_view name;
};

// Names for the reasons; types not listed are called by their number only.
constexpr std::array<ChunkName, 14> kChunkNames{{{oldPalette, "old palette"},
                                                 {oldPalette64, "old palette"},
                                                 {layerChunk, "layer"},
                                                 {celChunk, "cel"},
                                                 {0x2006, "cel extra"},
                                                 {0x2007, "colour profile"},
                                                 {0x2008, "external files"},
                                                 {0x2016, "mask"},
                                                 {0x2017, "path"},
                                                 {tagsChunk, "tags"},
                                                 {paletteChunk, "palette"},
                                                 {0x2020, "user data"},
                                                 {0x2022, "slices"},
                                                 {0x2023, "tileset"}}};

// Formats the low 16 bits as four lowercase digits, from the top nibble down: 0x2005 gives
// "0x2005", and 4 gives "0x0004". Higher bits are dropped.
std::string hex4(uint32_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text = "0x";
  for (int shift = 12; shift >= 0; shift -= 4) text += kDigits[(value >> shift) & 15];
  return text;
}

// Label for refusal messages, such as "0x2005 cel"; a type without a table entry gives just the
// number.
std::string chunkLabel(uint16_t type) {
  for (const ChunkName& entry : kChunkNames) {
    if (entry.type == type) return hex4(type) + " " + std::string(entry.name);
  }
  return hex4(type);
}

// Little-endian fields read from a bounded span; reading past the end sets
// `short_` and yields zeros, so a parser checks once after its fields.
class Cursor {
 public:
  explicit Cursor(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  uint8_t byte() { return static_cast<uint8_t>(take(1)); }
  uint16_t word() { return static_cast<uint16_t>(take(2)); }
  int16_t shortValue() { return static_cast<int16_t>(word()); }
  uint32_t dword() { return static_cast<uint32_t>(take(4)); }
  // The length is compared with what remains, not added to the position first, so a huge n cannot
  // wrap around. Overrunning moves to the end, which keeps at_ <= size and makes later reads of
  // one byte or more fail too.
  void skip(size_t n) {
    if (n > remaining()) {
      short_ = true;
      at_ = bytes_.size();
    } else {
      at_ += n;
    }
  }
  // Returns a view into the caller's bytes, not a copy. An empty result can mean a request for 0
  // bytes or an overrun; only isShort() tells them apart.
  std::span<const uint8_t> bytes(size_t n) {
    if (n > remaining()) {
      short_ = true;
      at_ = bytes_.size();
      return {};
    }
    const auto part = bytes_.subspan(at_, n);
    at_ += n;
    return part;
  }
  // A 16-bit length followed by that many bytes. If the length itself is cut off it reads as 0, so
  // the text is empty and isShort() is set.
  std::string string() {
    const auto text = bytes(word());
    return std::string(text.begin(), text.end());
  }
  // Cannot wrap below zero, because each move of at_ is checked against this value first.
  size_t remaining() const { return bytes_.size() - at_; }
  bool isShort() const { return short_; }

 private:
  // Assembles n bytes, lowest first: E0 A5 becomes 0xE0 | 0xA5 << 8 = 0xA5E0. n must be at most 4,
  // or the shift would exceed the 32-bit value.
  uint32_t take(size_t n) {
    if (n > remaining()) {
      short_ = true;
      at_ = bytes_.size();
      return 0;
    }
    uint32_t value = 0;
    for (size_t i = 0; i < n; ++i) value |= uint32_t{bytes_[at_ + i]} << (8 * i);
    at_ += n;
    return value;
  }

  std::span<const uint8_t> bytes_;
  size_t at_ = 0;
  // Once set it stays set, so a single check after a run of reads covers them together.
  bool short_ = false;
};

// Header values the parse needs but the document does not keep in this form.
struct Header {
  uint32_t fileSize = 0;
  uint16_t frames = 0;
  uint16_t depth = 0;
  bool layerOpacityValid = false;
};

struct DepthMode {
  uint16_t depth;
  AsepriteColorMode mode;
};
constexpr std::array<DepthMode, 3> kDepths{{{32, AsepriteColorMode::rgba},
                                            {16, AsepriteColorMode::grayscale},
                                            {8, AsepriteColorMode::indexed}}};

// The parse of one file: the document as it grows, and what the chunks of
// later frames need from earlier ones.
class Reader {
 public:
  Reader(std::span<const uint8_t> file, const PictureLimits& limits)
      : file_(file), limits_(limits) {}

  // Meant to be called once per Reader, since it moves the document out. On a refusal the
  // half-built document stays behind and the result carries only the reason.
  AsepriteResult run() {
    AsepriteResult result;
    std::string reason = readHeader();
    for (uint32_t f = 0; reason.empty() && f < header_.frames; ++f) reason = readFrame(f);
    // Decided only after the last frame, because old and new palette chunks may come in either
    // order within frame 0.
    if (!newPalette_) doc_.palette = std::move(oldPalette_);
    if (!reason.empty()) {
      result.reason = reason;
      return result;
    }
    result.ok = true;
    result.document = std::move(doc_);
    return result;
  }

 private:
  std::string readHeader() {
    if (file_.size() < kHeaderBytes) {
      return "the file ends within its 128-byte header (" + std::to_string(file_.size()) +
             " bytes)";
    }
    // The cursor covers just the header, whose length was checked above, so the reads below cannot
    // run short and need no isShort() check.
    Cursor in(file_.first(kHeaderBytes));
    header_.fileSize = in.dword();
    if (in.word() != kFileMagic) return "not an Aseprite file (no 0xa5e0 magic at byte 4)";
    header_.frames = in.word();
    doc_.width = in.word();
    doc_.height = in.word();
    header_.depth = in.word();
    header_.layerOpacityValid = (in.dword() & 1) != 0;
    in.skip(2 + 4 + 4);  // old speed, two zero fields
    doc_.transparentIndex = in.byte();
    const auto mode = std::find_if(kDepths.begin(), kDepths.end(),
                                   [&](const DepthMode& d) { return d.depth == header_.depth; });
    if (mode == kDepths.end()) {
      return "colour depth " + std::to_string(header_.depth) + " is none of 32, 16 and 8";
    }
    doc_.colorMode = mode->mode;
    // From here on fileSize, not the span's length, is the end of the data. This check and the
    // next give 128 <= fileSize <= file_.size(), which the subtractions and subspans in readFrame
    // depend on.
    if (header_.fileSize > file_.size()) {
      return "the file ends at byte " + std::to_string(file_.size()) + " but its header says " +
             std::to_string(header_.fileSize);
    }
    if (header_.fileSize < kHeaderBytes) {
      return "the header's file size " + std::to_string(header_.fileSize) +
             " is smaller than the header";
    }
    if (doc_.width == 0 || doc_.height == 0) {
      return "the canvas is " + std::to_string(doc_.width) + "x" + std::to_string(doc_.height) +
             ": no pixels";
    }
    // Done before a frame is read, so an oversized canvas is refused before its cels cost memory.
    if (std::string size = checkPictureSize(doc_.width, doc_.height, limits_); !size.empty()) {
      return size;
    }
    if (header_.frames == 0) return "the file has no frames";
    at_ = kHeaderBytes;
    return {};
  }

  // Reads the frame starting at at_ and leaves at_ at the next one. at_ never passes the file's
  // end, so end - at_ cannot wrap.
  std::string readFrame(uint32_t f) {
    const std::string where = "frame " + std::to_string(f);
    const size_t end = header_.fileSize;
    if (end - at_ < kFrameHeaderBytes) return where + ": the file ends within the frame header";
    Cursor in(file_.subspan(at_, kFrameHeaderBytes));
    const uint32_t frameBytes = in.dword();
    if (in.word() != kFrameMagic) return where + ": no 0xf1fa magic in the frame header";
    const uint16_t oldCount = in.word();
    const uint16_t duration = in.word();
    in.skip(2);
    const uint32_t newCount = in.dword();
    // The lower bound keeps frameEnd from falling before the first chunk; the upper one is written
    // as a subtraction so that a size near 2^32 cannot overflow a sum.
    if (frameBytes < kFrameHeaderBytes || frameBytes > end - at_) {
      return where + ": its size " + std::to_string(frameBytes) + " reaches past the file's end";
    }
    // The 32-bit count wins when it is set, and 0 there means the 16-bit field holds the count. A
    // false count cannot loop for long: each chunk must take at least 6 bytes of the frame.
    const uint32_t chunks = newCount != 0 ? newCount : oldCount;
    // Appended before the chunks are read, so that doc_.frames[f] exists when readCel adds to it.
    // The reference stays valid because no other frame is added until this call returns.
    AsepriteFrame& frame = doc_.frames.emplace_back();
    frame.durationMs = duration;
    size_t at = at_ + kFrameHeaderBytes;
    const size_t frameEnd = at_ + frameBytes;
    for (uint32_t c = 0; c < chunks; ++c) {
      const std::string chunkWhere = where + ", chunk " + std::to_string(c);
      if (frameEnd - at < kChunkHeaderBytes) {
        return chunkWhere + ": the frame ends before the chunk's header";
      }
      Cursor chunkHeader(file_.subspan(at, kChunkHeaderBytes));
      const uint32_t size = chunkHeader.dword();
      const uint16_t type = chunkHeader.word();
      const std::string label = chunkWhere + " (" + chunkLabel(type) + ")";
      // A size under 6 would make the data length below wrap around to a huge value, and a size of
      // 0 would leave the loop standing on the same chunk.
      if (size < kChunkHeaderBytes || size > frameEnd - at) {
        return label + ": its size " + std::to_string(size) + " reaches past the frame";
      }
      if (size > limits_.maxChunkBytes) {
        return label + ": its size " + std::to_string(size) + " is over the limit of " +
               std::to_string(limits_.maxChunkBytes) + " bytes";
      }
      const auto data = file_.subspan(at + kChunkHeaderBytes, size - kChunkHeaderBytes);
      if (std::string reason = readChunk(f, type, data); !reason.empty()) {
        return label + ": " + reason;
      }
      at += size;
    }
    // Sorted by layer, each frame's cels are found by a binary search when a
    // later frame links to them.
    std::sort(frame.cels.begin(), frame.cels.end(),
              [](const AsepriteCel& a, const AsepriteCel& b) { return a.layer < b.layer; });
    // Jumps to the frame's stated end, so bytes left after its last counted chunk are ignored.
    at_ = frameEnd;
    return {};
  }

  // Sends a chunk to its parser; types without one are passed over, since readFrame advances by
  // the chunk's size whatever happens here. Palettes count only in frame 0, while layers and tags
  // are accepted in whichever frame holds them.
  std::string readChunk(uint32_t f, uint16_t type, std::span<const uint8_t> data) {
    switch (type) {
      case layerChunk:
        return readLayer(data);
      case celChunk:
        return readCel(f, data);
      case tagsChunk:
        return readTags(data);
      case paletteChunk:
        return f == 0 ? readPalette(data) : std::string{};
      case oldPalette:
      case oldPalette64:
        return f == 0 ? readOldPalette(type, data) : std::string{};
      default:
        return {};
    }
  }

  // Appends a layer and works out its parent and whether it is shown. Layers arrive flat, with
  // only a nesting level each, so groups_ serves as the stack of groups still open to later
  // layers.
  std::string readLayer(std::span<const uint8_t> data) {
    Cursor in(data);
    AsepriteLayer layer;
    const uint16_t flags = in.word();
    const uint16_t type = in.word();
    layer.childLevel = in.word();
    in.skip(4);  // default size
    layer.blendMode = in.word();
    const uint8_t opacity = in.byte();
    in.skip(3);
    layer.name = in.string();
    if (in.isShort()) return "the chunk ends within the layer's fields";
    // Checked before the cast, so the enum never holds a value outside its three members.
    if (type > 2) return "layer type " + std::to_string(type) + " is none of 0, 1 and 2";
    layer.type = static_cast<AsepriteLayerType>(type);
    layer.visible = (flags & 1) != 0;
    layer.background = (flags & 8) != 0;
    layer.reference = (flags & 64) != 0;
    layer.opacity = header_.layerOpacityValid ? opacity : uint8_t{255};
    // The parent is the nearest earlier group of a smaller level: the last
    // entry of the group stack below the layer's level.
    const auto above = std::partition_point(groups_.begin(), groups_.end(), [&](int g) {
      return doc_.layers[static_cast<size_t>(g)].childLevel < layer.childLevel;
    });
    // With open groups at levels 0, 1 and 2, a layer of level 2 takes the group of level 1. With
    // none below its level, parent stays -1.
    if (above != groups_.begin()) layer.parent = *(above - 1);
    // The parent was read earlier and its own shown already includes its ancestors, so looking one
    // step up covers the whole chain.
    layer.shown =
        layer.visible && (layer.parent < 0 || doc_.layers[static_cast<size_t>(layer.parent)].shown);
    const int index = static_cast<int>(doc_.layers.size());
    if (layer.type == AsepriteLayerType::group) {
      // Earlier groups of this level or deeper can no longer be the nearest
      // one for any later layer: this group is nearer and qualifies first.
      const auto from = std::partition_point(groups_.begin(), groups_.end(), [&](int g) {
        return doc_.layers[static_cast<size_t>(g)].childLevel < layer.childLevel;
      });
      // With groups at levels 0, 1 and 2, a new group of level 1 removes the last two and leaves
      // levels 0 and 1. This keeps the levels strictly growing, which both binary searches need.
      // It must follow the parent search, or the group could not be told from its own ancestors.
      groups_.erase(from, groups_.end());
      groups_.push_back(index);
    }
    doc_.layers.push_back(std::move(layer));
    // Kept the same length as doc_.layers, because readCel indexes both with the cel's layer.
    lastCelFrame_.push_back(0);
    return {};
  }

  // Reads the fields shared by the cel types, then hands over to the type's own reader. The cel
  // joins the frame only when that succeeds.
  std::string readCel(uint32_t f, std::span<const uint8_t> data) {
    Cursor in(data);
    AsepriteCel cel;
    cel.layer = in.word();
    cel.x = in.shortValue();
    cel.y = in.shortValue();
    cel.opacity = in.byte();
    const uint16_t type = in.word();
    cel.zIndex = in.shortValue();
    in.skip(5);
    if (in.isShort()) return "the chunk ends within the cel's fields";
    // Layers are counted as read so far, so a cel that comes before its layer's chunk is refused.
    // This also guards the indexing below.
    if (cel.layer >= doc_.layers.size()) {
      return "the cel is on layer " + std::to_string(cel.layer) + " but the file has " +
             std::to_string(doc_.layers.size()) + " layers before it";
    }
    const AsepriteLayer& layer = doc_.layers[cel.layer];
    if (layer.type == AsepriteLayerType::group) {
      return "the cel is on layer \"" + layer.name + "\", a group";
    }
    AsepriteFrame& frame = doc_.frames[f];
    // f + 1 is stored so that 0 can mean no cel yet: a cel in frame 0 stores 1. One comparison
    // thus finds a duplicate without searching the frame, and the binary search in linkCel can
    // rely on one cel a layer.
    if (lastCelFrame_[cel.layer] == f + 1) return "a second cel on layer \"" + layer.name + "\"";
    lastCelFrame_[cel.layer] = f + 1;
    std::string reason;
    switch (type) {
      case 0:
      case 2:
        reason = readCelImage(in, type == 2, cel);
        break;
      case 1:
        reason = linkCel(in.word(), f, in.isShort(), cel);
        break;
      case 3:
        if (layer.type != AsepriteLayerType::tilemap) {
          return "a tilemap cel on layer \"" + layer.name + "\", which is no tilemap";
        }
        cel.tilemap = true;
        break;
      default:
        return "cel type " + std::to_string(type) + " is none of 0 to 3";
    }
    if (!reason.empty()) return reason;
    frame.cels.push_back(cel);
    return {};
  }

  // Replaces the cel with a copy of the one it links to, so both share an image index and no
  // pixels are duplicated. Chains need no following: if frame 1 links to frame 0 and frame 2 to
  // frame 1, frame 2 copies a cel that already carries frame 0's image.
  std::string linkCel(uint16_t source, uint32_t f, bool truncated, AsepriteCel& cel) {
    if (truncated) return "the chunk ends before the linked frame";
    // Only earlier frames are complete and sorted by layer, which the binary search needs. It also
    // rules out a cel that links to itself.
    if (source >= f) {
      return "the cel links to frame " + std::to_string(source) + ", which is not an earlier one";
    }
    const std::vector<AsepriteCel>& cels = doc_.frames[source].cels;
    const auto found = std::lower_bound(
        cels.begin(), cels.end(), cel.layer,
        [](const AsepriteCel& other, uint32_t layer) { return other.layer < layer; });
    if (found != cels.end() && found->layer == cel.layer) {
      cel = *found;
      // Set after the copy, which would otherwise overwrite it with the source cel's flag.
      cel.linked = true;
      return {};
    }
    return "the cel links to frame " + std::to_string(source) + ", which has no cel on layer \"" +
           doc_.layers[cel.layer].name + "\"";
  }

  // Reads the size and pixels that follow the shared fields, for raw and compressed cels alike,
  // and stores them as a new image of the document.
  std::string readCelImage(Cursor& in, bool compressed, AsepriteCel& cel) {
    const uint16_t width = in.word();
    const uint16_t height = in.word();
    if (in.isShort()) return "the chunk ends before the cel's size";
    if (width == 0 || height == 0) {
      return "the cel is " + std::to_string(width) + "x" + std::to_string(height) + ": no pixels";
    }
    if (std::string size = checkPictureSize(width, height, limits_); !size.empty()) {
      return "the cel: " + size;
    }
    // Depth is 8, 16 or 32 by now, so a pixel takes 1, 2 or 4 bytes: 16x16 at depth 32 is 1024
    // bytes.
    const size_t bytes = size_t{width} * height * (header_.depth / 8);
    // Tested before the buffer is allocated, because a few compressed bytes can claim a very large
    // image. Linked cels add no image and so do not draw on this budget.
    if (bytes > cellBudget_) {
      return "the cels' pixels together are more than the " +
             std::to_string(limits_.maxPixels * 4) + " bytes the reader holds";
    }
    AsepriteImage image{width, height, {}};
    if (compressed) {
      if (std::string reason = inflateInto(in.bytes(in.remaining()), bytes, image.bytes);
          !reason.empty()) {
        return reason;
      }
    } else {
      const auto raw = in.bytes(bytes);
      if (in.isShort()) {
        return "the chunk ends within the raw cel's " + std::to_string(bytes) + " bytes of pixels";
      }
      image.bytes.assign(raw.begin(), raw.end());
    }
    // Charged only once the pixels are in hand; the check above keeps the unsigned budget from
    // wrapping.
    cellBudget_ -= bytes;
    // The index is taken before the push, so it is the position the new image is about to get.
    cel.image = static_cast<uint32_t>(doc_.images.size());
    doc_.images.push_back(std::move(image));
    return {};
  }

  // Inflates a zlib stream into exactly `size` bytes: output past `size`,
  // or a stream that ends before it, is a damaged cel.
  static std::string inflateInto(std::span<const uint8_t> stream, size_t size,
                                 std::vector<uint8_t>& out) {
    // Allocated before inflateInit: if this throws, there is no inflater state yet that would
    // leak.
    out.resize(size);
    // Zeroed fields select zlib's default allocators, and inflateInit reads them.
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return "the zlib inflater does not start";
    // One byte beyond the expected size shows a stream that inflates to more.
    uint8_t spare = 0;
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(std::min<size_t>(stream.size(), UINT_MAX));
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(size);
    int status = inflate(&z, Z_FINISH);
    // The output is full but the stream has not reported its end. For size 4, a stream of 5 bytes
    // now writes one into spare and total_out becomes 5, while one of exactly 4 can finish its
    // trailer and stay at 4.
    if (status != Z_STREAM_END && z.avail_out == 0) {
      z.next_out = &spare;
      z.avail_out = 1;
      status = inflate(&z, Z_FINISH);
    }
    const size_t produced = z.total_out;
    // Released before the outcome is judged, so each return below leaves nothing behind.
    inflateEnd(&z);
    if (produced > size) {
      return "the compressed cel inflates past its " + std::to_string(size) + " bytes";
    }
    // Both conditions are needed: a stream can end properly and still be too short, such as 3
    // bytes where 4 are due, and that case falls through to the last message.
    if (status == Z_STREAM_END && produced == size) return {};
    if (status == Z_DATA_ERROR || status == Z_NEED_DICT) {
      return "the compressed cel is not a valid zlib stream";
    }
    return "the compressed cel inflates to " + std::to_string(produced) + " bytes, not " +
           std::to_string(size);
  }

  std::string readTags(std::span<const uint8_t> data) {
    Cursor in(data);
    const uint16_t count = in.word();
    in.skip(8);
    for (uint16_t t = 0; t < count; ++t) {
      AnimationTag tag;
      tag.from = in.word();
      tag.to = in.word();
      const uint8_t direction = in.byte();
      tag.repeat = in.word();
      in.skip(6 + 3 + 1);
      tag.name = in.string();
      const std::string which = "tag " + std::to_string(t);
      // Must come before the fields are judged, since a cut-off tag reads as zeros and could pass
      // as frames 0 to 0.
      if (in.isShort()) return which + ": the chunk ends within the tag";
      if (direction > 3) {
        return which + " \"" + tag.name + "\": direction " + std::to_string(direction) +
               " is none of 0 to 3";
      }
      // Compared with the header's frame count rather than doc_.frames, because a tags chunk may
      // come before the frames it names have been read.
      if (tag.from > tag.to || tag.to >= header_.frames) {
        return which + " \"" + tag.name + "\": frames " + std::to_string(tag.from) + " to " +
               std::to_string(tag.to) + " are not within the file's " +
               std::to_string(header_.frames);
      }
      tag.direction = static_cast<AnimationDirection>(direction);
      doc_.tags.push_back(std::move(tag));
    }
    return {};
  }

  // Grows the palette so that `index` has an entry (opaque black until set).
  void reach(size_t index) {
    if (doc_.palette.size() <= index) doc_.palette.resize(index + 1, Rgba{0, 0, 0, 255});
  }

  // Sets entries first to last of a palette of the stated size. Several such chunks in frame 0 add
  // up: later ones overwrite the entries they name, and the palette never shrinks.
  std::string readPalette(std::span<const uint8_t> data) {
    Cursor in(data);
    const uint32_t size = in.dword();
    const uint32_t first = in.dword();
    const uint32_t last = in.dword();
    in.skip(8);
    if (in.isShort()) return "the chunk ends within the palette's fields";
    // Every entry takes at least 6 bytes, so the chunk's size bounds the count.
    if (first > last || last >= size || (uint64_t{last} - first + 1) * 6 > in.remaining()) {
      return "entries " + std::to_string(first) + " to " + std::to_string(last) +
             " do not fit a palette of " + std::to_string(size) + " in the chunk";
    }
    // Refused before reach() allocates for it. size - 1 below cannot wrap, since last < size makes
    // size at least 1, and entry i always exists because last <= size - 1.
    if (size > 65536) return "a palette of " + std::to_string(size) + " entries (at most 65536)";
    newPalette_ = true;
    reach(size - 1);
    for (uint32_t i = first; i <= last; ++i) {
      const uint16_t flags = in.word();
      Rgba& entry = doc_.palette[i];
      entry.red = in.byte();
      entry.green = in.byte();
      entry.blue = in.byte();
      entry.alpha = in.byte();
      // The entry's name is read only to move past it; names vary in length, so the 6-byte bound
      // above does not cover them and the check below is still needed.
      if (flags & 1) in.string();
      if (in.isShort()) return "the chunk ends within palette entry " + std::to_string(i);
    }
    return {};
  }

  // 0x0004 and 0x0011 chunks: packets of entries to skip, a count (0 for
  // 256) and that many R, G, B triples. They are read into a palette of their
  // own, which stands only when the file has no 0x2019 chunk.
  std::string readOldPalette(uint16_t type, std::span<const uint8_t> data) {
    Cursor in(data);
    const uint16_t packets = in.word();
    size_t index = 0;
    for (uint16_t p = 0; p < packets; ++p) {
      // The skip counts from the end of the previous packet. After a packet that skips 2 and sets
      // 3, index is 5, and a skip of 1 then starts at entry 6.
      index += in.byte();
      const uint8_t stored = in.byte();
      const size_t count = stored == 0 ? 256 : stored;
      // Checked before count is used, because a missing count byte reads as 0 and would stand for
      // 256 entries.
      if (in.isShort()) return "the chunk ends within packet " + std::to_string(p);
      // A count of 256 therefore fits only at index 0. The limit also bounds the resize below.
      if (index + count > 256) {
        return "packet " + std::to_string(p) + " reaches past palette entry 255";
      }
      if (oldPalette_.size() < index + count) oldPalette_.resize(index + count, Rgba{0, 0, 0, 255});
      for (size_t i = 0; i < count; ++i, ++index) {
        uint8_t rgb[3];
        for (uint8_t& v : rgb) {
          v = in.byte();
          // Widens 0-63 to 0-255 with rounding: 63 gives 16096 / 63 = 255 and 32 gives 8191 / 63 =
          // 130. Values above 63 are capped first so that the result fits a byte.
          if (type == oldPalette64)
            v = static_cast<uint8_t>((std::min<uint32_t>(v, 63) * 255 + 31) / 63);
        }
        oldPalette_[index] = {rgb[0], rgb[1], rgb[2], 255};
      }
      if (in.isShort()) return "the chunk ends within packet " + std::to_string(p);
    }
    return {};
  }

  std::span<const uint8_t> file_;
  // Held by reference, so the limits must outlive the Reader. It is declared before cellBudget_,
  // whose initializer reads it.
  const PictureLimits& limits_;
  Header header_;
  AsepriteDocument doc_;
  // Offset in the file of the next frame header; readHeader sets it to 128 and readFrame moves it
  // on.
  size_t at_ = 0;
  // What the cels' pixels may still take, in bytes.
  uint64_t cellBudget_ = limits_.maxPixels > UINT64_MAX / 4 ? UINT64_MAX : limits_.maxPixels * 4;
  /// Indices of group layers that may still be a later layer's parent, in
  /// order of strictly growing child level.
  std::vector<int> groups_;
  /// Per layer: 1 + the last frame that has a cel on it, 0 for none.
  std::vector<uint32_t> lastCelFrame_;
  // Set by a 0x2019 chunk in frame 0; run() then drops oldPalette_.
  bool newPalette_ = false;
  std::vector<Rgba> oldPalette_;
};

}  // namespace

// Looks only at the two magic bytes, E0 then A5, so a true result does not mean that readAseprite
// will accept the file.
bool isAseprite(std::span<const uint8_t> file) {
  return file.size() >= 6 && file[4] == (kFileMagic & 0xFF) && file[5] == (kFileMagic >> 8);
}

// Running out of memory becomes an ordinary refusal, so callers handle it like a damaged file. The
// pixels are copied into the document, so the caller may release the file's bytes afterwards.
AsepriteResult readAseprite(std::span<const uint8_t> file, const PictureLimits& limits) {
  try {
    return Reader(file, limits).run();
  } catch (const std::bad_alloc&) {
    AsepriteResult result;
    result.reason = "out of memory while reading the file";
    return result;
  }
}

}  // namespace tarn
