#include "readback/unpack_run.h"

#include <map>

#include "format/block_format.h"
#include "graphics/png_encoder.h"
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
    // The stem as the map's symbol or file spells it: "Level1" of Level1_map.
    std::string stem = image.name;
    if (const auto spelled = stored.spelling.find(stem + "_MAP");
        spelled != stored.spelling.end()) {
      stem = spelled->second.substr(0, stem.size());
    }
    const fs::path path = previewPath(request, base, stem);
    result.report += path.string() + ": " + std::to_string(image.width) + "x" +
                     std::to_string(image.height) + " pixels\n";
    result.files.push_back({path, std::move(png.file)});
  }
  return {};
}

// True when `path` names the header or a file the sections came from.
bool isInput(const fs::path& path, const fs::path& header, const SectionBytesResult& stored) {
  std::error_code ignored;
  if (!fs::exists(path, ignored)) return false;
  std::vector<fs::path> inputs = {header, stored.source};
  fs::path base = header;
  base.replace_extension();
  for (const auto& [key, spelled] : stored.spelling) {
    std::string part = spelled;
    for (char& c : part) c = c == '_' ? '.' : c;
    inputs.push_back(fs::path(base.string() + "." + part + ".bin"));
  }
  for (const fs::path& input : inputs) {
    if (!input.empty() && fs::equivalent(path, input, ignored)) return true;
  }
  return false;
}

}  // namespace

UnpackResult runUnpack(const UnpackRequest& request) {
  std::string error;
  const std::optional<std::vector<uint8_t>> file = readFile(request.header, error);
  if (!file) return failure(error);
  const AssetHeaderResult parsed =
      parseAssetHeader(std::string_view(reinterpret_cast<const char*>(file->data()), file->size()));
  if (!parsed.ok) return failure(request.header.string() + ": " + parsed.reason);
  const AssetHeader& header = parsed.header;
  const SectionBytesResult stored = readSectionBytes(header, request.header);
  if (!stored.ok) return failure(stored.reason);

  UnpackResult result;
  std::map<std::string, std::vector<uint8_t>> decoded;
  for (const HeaderSection& section : header.sections) {
    SectionDecodeResult one = decodeSection(section, stored.bytes.at(section.key));
    if (!one.ok) return failure(stored.source.string() + ": " + one.reason);
    if (request.action == UnpackAction::chain) result.report += chainReport(section, one);
    decoded[section.key] = std::move(one.data);
  }

  const bool pack = header.sections.size() == 1 && header.sections[0].key == "DATA";
  if (pack) {
    if (request.action == UnpackAction::write && !request.output.empty()) {
      result.files.push_back({request.output, decoded.at("DATA")});
    }
  } else {
    // A picture is rendered under -v and -t too: a tile or colour number out
    // of range is a fault of the output as much as a broken block.
    const PreviewResult previews = renderPreviews(header, decoded, request.render);
    if (!previews.ok) return failure(request.header.string() + ": " + previews.reason);
    if (request.action == UnpackAction::write) {
      error = addPreviews(request, stored, previews, result);
      if (!error.empty()) return failure(error);
    }
  }
  for (const UnpackFile& out : result.files) {
    if (isInput(out.path, request.header, stored)) {
      return failure("cannot write " + out.path.string() + ": it is an input file");
    }
  }
  result.ok = true;
  return result;
}

}  // namespace tarn
