#pragma once
// The work of `tarn unpack`, apart from its command line: read the header
// and the sections beside it, decode and check them, and produce the files
// and the report to write. Nothing here prints or exits.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "readback/preview_render.h"
#include "readback/unpack_files.h"

namespace tarn {

enum class UnpackAction : uint8_t {
  write,   ///< the preview PNG(s) of a picture, the decoded bytes of a pack
  verify,  ///< decode and check only
  chain,   ///< decode and report each section's blocks
};

struct UnpackRequest {
  std::filesystem::path header;  ///< BASE.h
  std::filesystem::path output;  ///< -o; empty: the default name
  UnpackAction action = UnpackAction::write;
  RenderSettings render;
  bool verbose = false;  ///< report an animation's frames, durations and tags
};

struct UnpackFile {
  std::filesystem::path path;
  std::vector<uint8_t> bytes;
};

struct UnpackResult {
  bool ok = false;
  std::string reason;             ///< the reason, when !ok
  std::string report;             ///< lines for standard output
  std::vector<UnpackFile> files;  ///< to be written, all or none
};

/// The most bytes of a header.
inline constexpr uint64_t kMaxHeaderBytes = uint64_t{1} << 20;

/// Decodes the asset of `request.header`, reading through `files`. The
/// default preview is BASE.preview.png (BASE.<stem>.preview.png per map of a
/// shared tile set; with -o FILE.png, FILE.<stem>.png); a pack's data is
/// written only with -o. The header is read only up to kMaxHeaderBytes, the
/// sections as section_sources.h bounds them, and every block of the run is
/// paid for from one decode budget of kDefaultDecodeBudget bytes.
UnpackResult runUnpack(const UnpackRequest& request, const UnpackFiles& files = diskFiles());

}  // namespace tarn
