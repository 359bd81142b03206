/*
 * Maps one asset to named files held in memory: a single source text for C or assembly, or each
 * section's raw bytes for binary.
 */
#include "output/asset_files.h"

#include "output/asset_writers.h"

namespace tarn {

std::vector<OutputFile> assetFiles(const Asset& asset, AssetFormat format, const std::string& base,
                                   bool header) {
  std::vector<OutputFile> files;
  switch (format) {
    case AssetFormat::c:
      files.push_back({base + ".c", renderAssetC(asset)});
      break;
    case AssetFormat::assembly:
      files.push_back({base + ".s", renderAssetAsm(asset)});
      break;
    case AssetFormat::binary:
      for (const AssetSection& section : asset.sections) {
        files.push_back(
            {base + section.binSuffix, std::string(section.bytes.begin(), section.bytes.end())});
      }
      break;
  }
  // The binary form defines no symbols, so its header must not declare arrays that nothing would
  // define.
  if (header)
    files.push_back({base + ".h", renderAssetHeader(asset, format != AssetFormat::binary)});
  return files;
}

}  // namespace tarn
