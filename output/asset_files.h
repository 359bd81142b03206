#pragma once
// The files one asset becomes, by output form, named after the output base.

#include <string>
#include <vector>

#include "output/asset.h"
#include "output/atomic_file.h"

namespace tarn {

enum class AssetFormat { c, assembly, binary };

/// c: BASE.c; assembly: BASE.s; binary: BASE plus each section's binSuffix
/// (BASE.tiles.bin, ...). With `header`, BASE.h too (last).
std::vector<OutputFile> assetFiles(const Asset& asset, AssetFormat format, const std::string& base,
                                   bool header);

}  // namespace tarn
