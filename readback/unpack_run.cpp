#include "readback/unpack_run.h"

#include <map>

#include "format/block_format.h"
#include "graphics/png_encoder.h"
#include "readback/animation_check.h"
#include "readback/asset_header.h"
#include "readback/section_decode.h"
#include "readback/section_sources.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;

std::string lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::string hex(uint8_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  return std::string("0x") + kDigits[value >> 4] + kDigits[value & 15];
}

UnpackResult failure(const std::string& message) {
  UnpackResult result;
  result.reason = message;
  return result;
}

// One line per section and one per block, outermost block first.
std::string chainReport(const HeaderSection& section, const SectionDecodeResult& decoded) {
  std::string text = lower(section.key) + ": " + std::to_string(section.size) + " bytes stored, " +
                     std::to_string(section.decodedSize) + " decoded";
  text += section.chain.empty() ? ", no stages\n" : "\n";
  for (size_t i = 0; i < decoded.chain.size(); ++i) {
    const BlockInfo& block = decoded.chain[i];
    text += "  " + hex(block.type) + " " + section.chain[section.chain.size() - 1 - i] +
            ": stated " + std::to_string(block.statedSize) + " bytes, encoded " +
            std::to_string(block.encodedSize) + " bytes, destination " +
            std::to_string(roundUpToWord(block.statedSize)) + " bytes\n";
  }
  return text;
}

// BASE.preview.png, or with -o the given name; a shared tile set's maps
// each add their stem before the extension.
fs::path previewPath(const UnpackRequest& request, const fs::path& base, const std::string& stem) {
  if (request.output.empty()) {
    return fs::path(base.string() + (stem.empty() ? "" : "." + stem) + ".preview.png");
  }
  if (stem.empty()) return request.output;
  fs::path path = request.output;
  const fs::path extension = path.has_extension() ? path.extension() : fs::path(".png");
  path.replace_extension();
  return fs::path(path.string() + "." + stem + extension.string());
}

// The PNG files of the previews and their report lines; "" or the failure.
std::string addPreviews(const UnpackRequest& request, const SectionBytesResult& stored,
                        const PreviewResult& previews, UnpackResult& result) {
  fs::path base = request.header;
  base.replace_extension();
  for (const PreviewImage& image : previews.images) {
    PngResult png = encodePng(image.width, image.height, image.rgba);
    if (!png.ok) return "cannot make the preview: " + png.reason;
    // The stem as the picture's symbol or file spells it: "Level1" of Level1_map.
    std::string stem = image.name;
    for (const char* part : {"_MAP", "_TILES", "_BITMAP"}) {
      if (const auto spelled = stored.spelling.find(stem + part);
          spelled != stored.spelling.end()) {
        stem = spelled->second.substr(0, stem.size());
        break;
      }
    }
    const fs::path path = previewPath(request, base, stem);
    result.report += path.string() + ": " + std::to_string(image.width) + "x" +
                     std::to_string(image.height) + " pixels\n";
    result.files.push_back({path, std::move(png.file)});
  }
  return {};
}

// True when `path` names the header or a file the sections came from.
bool isInput(const fs::path& path, const fs::path& header, const SectionBytesResult& stored,
             const UnpackFiles& files) {
  if (!files.exists(path)) return false;
  std::vector<fs::path> inputs = {header, stored.source};
  fs::path base = header;
  base.replace_extension();
  for (const auto& [key, spelled] : stored.spelling) {
    std::string part = spelled;
    for (char& c : part) c = c == '_' ? '.' : c;
    inputs.push_back(fs::path(base.string() + "." + part + ".bin"));
  }
  for (const fs::path& input : inputs) {
    if (!input.empty() && files.same(path, input)) return true;
  }
  return false;
}

// An animation whose equal frames are stored once is previewed with every
// frame in its place: its tiles are laid out again frame by frame, and the
// header's TILE_COUNT follows.
AssetHeader framesInOrder(const AssetHeader& header, const AnimationInfo& info,
                          std::map<std::string, std::vector<uint8_t>>& decoded) {
  AssetHeader shown = header;
  const auto tiles = decoded.find("TILES");
  const int64_t bpp = header.count("BPP").value_or(0);
  if (info.firstTile.empty() || tiles == decoded.end() || (bpp != 4 && bpp != 8)) return shown;
  tiles->second = tilesInFrameOrder(info, tiles->second, static_cast<uint32_t>(bpp) * 8);
  shown.counts["TILE_COUNT"] = int64_t{info.frameCount} * info.tilesPerFrame;
  return shown;
}

}  // namespace

UnpackResult runUnpack(const UnpackRequest& request, const UnpackFiles& files) {
  const FileRead file = files.read(request.header, kMaxHeaderBytes, "a header");
  if (!file.ok) return failure(file.reason);
  const AssetHeaderResult parsed = parseAssetHeader(
      std::string_view(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size()));
  if (!parsed.ok) return failure(request.header.string() + ": " + parsed.reason);
  const AssetHeader& header = parsed.header;
  const SectionBytesResult stored = readSectionBytes(header, request.header, files);
  if (!stored.ok) return failure(stored.reason);

  UnpackResult result;
  std::map<std::string, std::vector<uint8_t>> decoded;
  // One budget for every block of every section: the work of a run is
  // bounded, not the work of each block.
  DecodeBudget budget;
  for (const HeaderSection& section : header.sections) {
    SectionDecodeResult one = decodeSection(section, stored.bytes.at(section.key), budget);
    if (!one.ok) return failure(stored.files.at(section.key).string() + ": " + one.reason);
    if (request.action == UnpackAction::chain) result.report += chainReport(section, one);
    decoded[section.key] = std::move(one.data);
  }

  const AnimationReadResult animation = readAnimation(header, decoded);
  if (!animation.ok) return failure(request.header.string() + ": " + animation.reason);
  if (animation.present && request.verbose) result.report += animationReport(animation.info);

  const bool pack = header.sections.size() == 1 && header.sections[0].key == "DATA";
  if (pack) {
    if (request.action == UnpackAction::write && !request.output.empty()) {
      result.files.push_back({request.output, decoded.at("DATA")});
    }
  } else {
    // A picture is rendered under -v and -t too: a tile or colour number out
    // of range is a fault of the output as much as a broken block.
    const AssetHeader shown =
        animation.present ? framesInOrder(header, animation.info, decoded) : header;
    const PreviewResult previews = renderPreviews(shown, decoded, request.render);
    if (!previews.ok) return failure(request.header.string() + ": " + previews.reason);
    if (request.action == UnpackAction::write) {
      const std::string error = addPreviews(request, stored, previews, result);
      if (!error.empty()) return failure(error);
    }
  }
  for (const UnpackFile& out : result.files) {
    if (isInput(out.path, request.header, stored, files)) {
      return failure("cannot write " + out.path.string() + ": it is an input file");
    }
  }
  result.ok = true;
  return result;
}

}  // namespace tarn
