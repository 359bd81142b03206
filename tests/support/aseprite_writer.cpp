/*
 * Turns an AseFile fixture into the bytes of an Aseprite file and gives tests ways to locate and
 * overwrite fields in the result. Sizes stand in front of what they measure, so makeAseprite works
 * from the inside out: chunk payloads first, then frameBytes wraps them with sizes and counts, and
 * the file header comes last. findAseFrame and findAseChunk walk those same size fields back, so
 * offsets must be looked up before any size is overwritten. aseLayerShown and aseCelOf read the
 * fixture, not the bytes, and so give expected answers independent of the encoding.
 */
#include "support/aseprite_writer.h"

#include <zlib.h>

#include <stdexcept>

namespace tarn::test {
namespace {

// Low byte first; bits above 16 are dropped, so 0x12345 is stored as 45 23.
void word(Bytes& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void dword(Bytes& out, uint32_t v) {
  word(out, v & 0xFFFF);
  word(out, v >> 16);
}
void zeros(Bytes& out, size_t n) {
  out.insert(out.end(), n, 0);
}
// The length prefix counts bytes and has 16 bits, so a text must stay within 65535 bytes; no
// terminator follows.
void string(Bytes& out, const std::string& text) {
  word(out, static_cast<uint32_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}

// compressBound gives the worst-case size, so the buffer cannot be too small; compress2 then
// replaces `size` with the length really used, and the resize drops the unused tail.
Bytes compress(const Bytes& raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  Bytes out(size);
  if (compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) {
    throw std::runtime_error("the cel's pixels do not compress");
  }
  out.resize(size);
  return out;
}

struct Chunk {
  uint16_t type;
  Bytes data;
};

Chunk layerChunk(const AseLayer& layer) {
  Bytes d;
  word(d, layer.flags);
  word(d, layer.type);
  word(d, layer.childLevel);
  word(d, 0);
  word(d, 0);
  word(d, layer.blendMode);
  d.push_back(layer.opacity);
  zeros(d, 3);
  string(d, layer.name);
  // Only tilemap layers carry this extra field, the tileset index, after the name.
  if (layer.type == 2) dword(d, 0);
  return {0x2004, d};
}

Chunk celChunk(const AseCel& cel) {
  Bytes d;
  word(d, cel.layer);
  // Negative positions keep their two's complement bits: -1 is stored as FF FF.
  word(d, static_cast<uint16_t>(cel.x));
  word(d, static_cast<uint16_t>(cel.y));
  d.push_back(cel.opacity);
  word(d, static_cast<uint16_t>(cel.kind));
  word(d, static_cast<uint16_t>(cel.zIndex));
  zeros(d, 5);
  switch (cel.kind) {
    case AseCelKind::linked:
      word(d, cel.linkedFrame);
      break;
    case AseCelKind::raw:
    case AseCelKind::compressed: {
      word(d, cel.width);
      word(d, cel.height);
      // The two kinds differ only in these bytes; width and height stay uncompressed in front of
      // them.
      const Bytes pixels = cel.kind == AseCelKind::raw ? cel.pixels : compress(cel.pixels);
      d.insert(d.end(), pixels.begin(), pixels.end());
      break;
    }
    case AseCelKind::tilemap:
      word(d, cel.width);
      word(d, cel.height);
      zeros(d, 32);  // bits per tile, masks, reserved: never read
      break;
  }
  return {0x2005, d};
}

Chunk paletteChunk(const std::vector<Rgba>& palette) {
  Bytes d;
  dword(d, static_cast<uint32_t>(palette.size()));
  dword(d, 0);
  // Index of the last entry, so 4 colours give size 4, first 0, last 3. An empty palette would
  // wrap here; makeAseprite calls this only when there are entries.
  dword(d, static_cast<uint32_t>(palette.size() - 1));
  zeros(d, 8);
  for (size_t i = 0; i < palette.size(); ++i) {
    const bool named = i % 2 == 1;  // some entries carry a name to skip
    // The flag makes entries differ in length: entry 0 takes 6 bytes, entry 1 takes 16 with its
    // length-prefixed "colour 1". A reader that assumes a fixed step goes wrong at entry 2.
    word(d, named ? 1 : 0);
    d.insert(d.end(), {palette[i].red, palette[i].green, palette[i].blue, palette[i].alpha});
    if (named) string(d, "colour " + std::to_string(i));
  }
  return {0x2019, d};
}

// One packet from entry 0; 64-level chunks store the top 6 bits.
Chunk oldPaletteChunk(const std::vector<Rgba>& palette, bool levels64) {
  Bytes d;
  word(d, 1);
  d.push_back(0);
  d.push_back(static_cast<uint8_t>(palette.size()));  // 256 wraps to 0
  for (const Rgba& c : palette) {
    for (const uint8_t v : {c.red, c.green, c.blue}) {
      // 255 becomes 63 and 203 becomes 50; the low two bits are lost, and neither old form stores
      // alpha.
      d.push_back(levels64 ? static_cast<uint8_t>(v >> 2) : v);
    }
  }
  return {static_cast<uint16_t>(levels64 ? 0x0011 : 0x0004), d};
}

Chunk tagsChunk(const std::vector<AseTag>& tags) {
  Bytes d;
  word(d, static_cast<uint32_t>(tags.size()));
  zeros(d, 8);
  for (const AseTag& tag : tags) {
    word(d, tag.from);
    word(d, tag.to);
    d.push_back(tag.direction);
    word(d, tag.repeat);
    zeros(d, 6);
    d.insert(d.end(), {0x12, 0x34, 0x56, 0});
    string(d, tag.name);
  }
  return {0x2018, d};
}

Chunk userDataChunk() {
  Bytes d;
  dword(d, 3);  // text and colour
  string(d, "notes the reader skips");
  d.insert(d.end(), {1, 2, 3, 4});
  return {0x2020, d};
}

Bytes frameBytes(const AseFrame& frame, const std::vector<Chunk>& chunks) {
  Bytes body;
  for (const Chunk& chunk : chunks) {
    // The size includes the chunk's own 6-byte header (size and type), which makes it the step
    // from one chunk to the next in findAseChunk.
    dword(body, static_cast<uint32_t>(chunk.data.size() + 6));
    word(body, chunk.type);
    body.insert(body.end(), chunk.data.begin(), chunk.data.end());
  }
  Bytes out;
  dword(out, static_cast<uint32_t>(body.size() + 16));
  word(out, 0xF1FA);
  // The 16-bit count saturates at 0xFFFF, while the 32-bit one below is exact. useOldChunkCount
  // zeroes the latter, leaving a reader only this field.
  word(out, static_cast<uint32_t>(chunks.size() < 0xFFFF ? chunks.size() : 0xFFFF));
  word(out, frame.durationMs);
  zeros(out, 2);
  dword(out, frame.useOldChunkCount ? 0 : static_cast<uint32_t>(chunks.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

uint32_t dwordAt(const Bytes& file, size_t at) {
  // The top byte is widened to unsigned first, since a byte promoted to int and shifted by 24
  // could reach the sign bit.
  return file[at] | file[at + 1] << 8 | file[at + 2] << 16 | uint32_t{file[at + 3]} << 24;
}

}  // namespace

AseCel imageCel(uint16_t layer, int16_t x, int16_t y, uint16_t w, uint16_t h, Bytes pixels,
                AseCelKind kind) {
  AseCel cel;
  cel.layer = layer;
  cel.x = x;
  cel.y = y;
  cel.width = w;
  cel.height = h;
  cel.kind = kind;
  cel.pixels = std::move(pixels);
  return cel;
}

AseCel linkedCel(uint16_t layer, uint16_t frame) {
  AseCel cel;
  cel.layer = layer;
  cel.kind = AseCelKind::linked;
  cel.linkedFrame = frame;
  return cel;
}

Bytes makeAseprite(const AseFile& file) {
  Bytes frames;
  for (size_t f = 0; f < file.frames.size(); ++f) {
    std::vector<Chunk> chunks;
    if (f == 0) {
      if (!file.palette.empty()) {
        switch (file.paletteForm) {
          case AsePaletteForm::current:
            chunks.push_back(paletteChunk(file.palette));
            break;
          case AsePaletteForm::old256:
          case AsePaletteForm::old64:
            chunks.push_back(
                oldPaletteChunk(file.palette, file.paletteForm == AsePaletteForm::old64));
            break;
          case AsePaletteForm::none:
            break;
        }
      }
      for (const AseLayer& layer : file.layers) chunks.push_back(layerChunk(layer));
      if (file.userData) chunks.push_back(userDataChunk());
      if (!file.tags.empty()) chunks.push_back(tagsChunk(file.tags));
    }
    for (const AseCel& cel : file.frames[f].cels) chunks.push_back(celChunk(cel));
    const Bytes frame = frameBytes(file.frames[f], chunks);
    frames.insert(frames.end(), frame.begin(), frame.end());
  }
  Bytes out;
  // The total is known only once the frames are built. The 128 is the length of this header, which
  // the zeros at its end fill up from 44 bytes; findAseFrame starts from the same number.
  dword(out, static_cast<uint32_t>(128 + frames.size()));
  word(out, 0xA5E0);
  word(out, static_cast<uint32_t>(file.frames.size()));
  word(out, file.width);
  word(out, file.height);
  word(out, file.depth);
  dword(out, file.layerOpacityValid ? 1 : 0);
  word(out, 100);
  zeros(out, 8);
  out.push_back(file.transparentIndex);
  zeros(out, 3);
  // Written whatever paletteForm is, so with `none` the header states a count although no palette
  // chunk exists.
  word(out, static_cast<uint32_t>(file.palette.size()));
  out.insert(out.end(), {1, 1});
  zeros(out, 4);
  word(out, 16);
  word(out, 16);
  zeros(out, 84);
  out.insert(out.end(), frames.begin(), frames.end());
  return out;
}

size_t findAseFrame(const Bytes& file, size_t frame) {
  size_t at = 128;
  // Each frame begins with its full size, header included. Passing the frame count yields the end
  // of the file.
  for (size_t f = 0; f < frame; ++f) at += dwordAt(file, at);
  return at;
}

size_t findAseChunk(const Bytes& file, uint16_t type, size_t frame, size_t n) {
  const size_t start = findAseFrame(file, frame);
  const size_t end = start + dwordAt(file, start);
  for (size_t at = start + 16; at + 6 <= end; at += dwordAt(file, at)) {
    // `n` drops only on a type match, because && skips the decrement otherwise: n = 1 passes the
    // first match and returns the second.
    if ((file[at + 4] | file[at + 5] << 8) == type && n-- == 0) return at;
  }
  throw std::out_of_range("no chunk of type " + std::to_string(type) + " in frame " +
                          std::to_string(frame));
}

void putWord(Bytes& file, size_t at, uint16_t value) {
  file[at] = static_cast<uint8_t>(value);
  file[at + 1] = static_cast<uint8_t>(value >> 8);
}

void putDword(Bytes& file, size_t at, uint32_t value) {
  putWord(file, at, static_cast<uint16_t>(value));
  putWord(file, at + 2, static_cast<uint16_t>(value >> 16));
}

bool aseLayerShown(const AseFile& file, size_t layer) {
  constexpr uint16_t kVisible = 1;
  if (!(file.layers[layer].flags & kVisible)) return false;
  uint16_t level = file.layers[layer].childLevel;
  // Groups precede their children, so the nearest earlier group with a lower level is the parent.
  // Lowering `level` to the parent's then skips groups beside it: from level 2, a group at 1 is
  // the parent, another at 1 is ignored, and one at 0 is next.
  for (size_t i = layer; i-- > 0;) {
    const AseLayer& l = file.layers[i];
    if (l.type == 1 && l.childLevel < level) {
      if (!(l.flags & kVisible)) return false;
      level = l.childLevel;
    }
  }
  return true;
}

const AseCel* aseCelOf(const AseFile& file, size_t frame, size_t layer) {
  for (const AseCel& cel : file.frames[frame].cels) {
    if (cel.layer != layer) continue;
    // A link may lead to another link, so the chain must end at a stored cel or at a frame without
    // one, which gives null.
    return cel.kind == AseCelKind::linked ? aseCelOf(file, cel.linkedFrame, layer) : &cel;
  }
  return nullptr;
}

}  // namespace tarn::test
