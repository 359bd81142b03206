// The whole read-back of `tarn unpack` over files held in memory: a header
// and the C, assembly or binary sources beside it, decoded, checked and
// rendered as the tool does, with every limit of the tool in force.
//
// Input: byte 0 picks the action (verify, chain report, write the preview or
// data); the rest is split at every "\n--- ": the first part is out.h, each
// later part is a file named by its first line, holding the bytes after it.
//
// Properties: no crash, no undefined behaviour, no allocation past the
// fuzzer's limit (the decode budget, the preview limit and the file limits
// bound them all); a failure says why; checking alone writes nothing; the
// three actions agree on whether the asset is sound; what is written is a
// PNG preview or, for a pack, exactly the data decoded.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "readback/asset_header.h"
#include "readback/unpack_files.h"
#include "readback/unpack_run.h"

namespace {

using namespace tarn;

constexpr std::string_view kSeparator = "\n--- ";

MemoryFiles filesOf(std::string_view text) {
  MemoryFiles files;
  bool header = true;
  while (true) {
    const size_t end = text.find(kSeparator);
    const std::string_view part = text.substr(0, end);
    if (header) {
      files.files["out.h"].assign(part.begin(), part.end());
      header = false;
    } else {
      const size_t line = part.find('\n');
      const std::string_view name = part.substr(0, line);
      const std::string_view body =
          line == std::string_view::npos ? std::string_view() : part.substr(line + 1);
      if (!name.empty() && name.find('/') == std::string_view::npos && name != "out.h") {
        files.files[std::string(name)].assign(body.begin(), body.end());
      }
    }
    if (end == std::string_view::npos) return files;
    text.remove_prefix(end + kSeparator.size());
  }
}

UnpackResult run(const MemoryFiles& files, UnpackAction action) {
  UnpackRequest request;
  request.header = "out.h";
  request.action = action;
  if (action == UnpackAction::write) request.output = "preview.png";
  return runUnpack(request, files);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using fuzz::check;
  if (size == 0) return 0;
  const MemoryFiles files =
      filesOf(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  const UnpackAction first = static_cast<UnpackAction>(data[0] % 3);
  const UnpackResult result = run(files, first);
  check(result.ok || !result.reason.empty(), "a failure says why");
  if (!result.ok) return 0;
  if (first != UnpackAction::write) check(result.files.empty(), "checking wrote a file");
  // Whether the asset is sound does not depend on what is done with it;
  // only writing may fail on top (an output that is an input).
  for (const UnpackAction other : {UnpackAction::verify, UnpackAction::chain}) {
    if (other == first) continue;
    const UnpackResult again = run(files, other);
    check(again.ok, "the actions disagree on the asset");
  }
  if (first == UnpackAction::write) {
    const std::vector<uint8_t>& text = files.files.at("out.h");
    const AssetHeaderResult header =
        parseAssetHeader(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
    check(header.ok, "a header read once and not again");
    const HeaderSection* pack = header.header.section("DATA");
    if (pack && header.header.sections.size() == 1) {
      check(result.files.size() == 1 && result.files[0].bytes.size() == pack->decodedSize,
            "a pack's data is not what the header says");
    } else {
      check(!result.files.empty(), "a picture without a preview");
      for (const UnpackFile& file : result.files) {
        check(file.bytes.size() > 8 && file.bytes[0] == 0x89 && file.bytes[1] == 'P',
              "a preview that is no PNG");
      }
    }
  }
  return 0;
}
