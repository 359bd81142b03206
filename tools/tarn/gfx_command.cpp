#include "tools/tarn/gfx_command.h"

#include <array>
#include <charconv>
#include <filesystem>
#include <memory>
#include <optional>

#include "format/name_lookup.h"
#include "graphics/conversion.h"
#include "graphics/palette_files.h"
#include "graphics/read_picture.h"
#include "output/asset_names.h"
#include "tools/tarn/asset_output.h"
#include "tools/tarn/asset_summary.h"
#include "tools/tarn/command_options.h"

namespace tarn {
namespace {

constexpr std::string_view kCommand = "gfx";
constexpr uint64_t kMaxImageFile = uint64_t{1} << 30;

enum class Section : size_t { tiles, palette, bitmap, map };
constexpr size_t kSectionCount = 4;

constexpr size_t indexOf(Section section) {
  return static_cast<size_t>(section);
}

struct SectionName {
  std::string_view symbol;  ///< NAME_<symbol>, BASE.<symbol>.bin
  std::string_view macro;
  std::string_view option;  ///< the section's own compression option
};
constexpr std::array<SectionName, kSectionCount> kSectionNames{
    {{"tiles", "TILES", "tiles-compress"},
     {"palette", "PALETTE", "palette-compress"},
     {"bitmap", "BITMAP", "bitmap-compress"},
     {"map", "MAP", "map-compress"}}};

struct GfxSettings {
  OutputSettings out;
  GraphicsOptions graphics;
  std::optional<Compression> all;                             ///< -z
  std::array<std::optional<Compression>, kSectionCount> own;  ///< --tiles-compress, ...
  /// Sections decoded into work memory first (--wram, --wram-sections); the
  /// others go straight to video or palette memory.
  std::array<bool, kSectionCount> wram{};
  bool verbose = false;
  std::string paletteFile;                     ///< --palette, read once the options are known
  std::optional<PaletteExport> exportPalette;  ///< --export-palette
};

template <class Table, class Row, class Value>
std::string pick(const Table& table, std::string_view text, Value Row::*field, Value& target,
                 std::string_view what) {
  if (const std::optional<Value> value = valueByName(table, text, field)) {
    target = *value;
    return {};
  }
  return std::string(what) + " is one of " + namesOf(table);
}

std::string applyMode(GfxSettings& s, std::string_view v) {
  return pick(kGraphicsModeNames, v, &GraphicsModeName::mode, s.graphics.mode, "the mode");
}
std::string applyBpp(GfxSettings& s, std::string_view v) {
  uint32_t bpp = 0;
  if (std::string bad = parseNumber(v, 4, 16, bpp); !bad.empty()) return bad;
  if (bpp != 4 && bpp != 8 && bpp != 16) return "the depth is 4, 8 or 16";
  s.graphics.bpp = bpp;
  return {};
}
std::string applyMetatile(GfxSettings& s, std::string_view v) {
  const size_t x = v.find('x');
  constexpr const char* kShape = "a sprite shape is WxH in tiles, from 1x1 to 8x8";
  if (x == std::string_view::npos) return kShape;
  uint32_t w = 0, h = 0;
  if (!parseNumber(v.substr(0, x), 1, 8, w).empty() ||
      !parseNumber(v.substr(x + 1), 1, 8, h).empty()) {
    return kShape;
  }
  s.graphics.metatileWidth = w;
  s.graphics.metatileHeight = h;
  return {};
}
std::string applyTransparent(GfxSettings& s, std::string_view v) {
  if (v.starts_with("#"))
    v.remove_prefix(1);
  else if (v.starts_with("0x"))
    v.remove_prefix(2);
  uint32_t color = 0;
  const auto [end, error] = std::from_chars(v.data(), v.data() + v.size(), color, 16);
  if (v.size() != 6 || error != std::errc() || end != v.data() + v.size()) {
    return "a colour is RRGGBB in hexadecimal";
  }
  s.graphics.transparentColor = color;
  return {};
}
std::string applyTransparentIndex(GfxSettings& s, std::string_view v) {
  uint32_t index = 0;
  if (std::string bad = parseNumber(v, 0, 255, index); !bad.empty()) return bad;
  s.graphics.transparentIndex = index;
  return {};
}
std::string applyPaletteSize(GfxSettings& s, std::string_view v) {
  return parseNumber(v, 1, 256, s.graphics.paletteSize);
}
std::string applyCompress(GfxSettings& s, std::string_view v) {
  Compression compression;
  if (std::string bad = parseCompression(v, compression); !bad.empty()) return bad;
  s.all = compression;
  return {};
}
template <Section section>
std::string applySectionCompress(GfxSettings& s, std::string_view v) {
  Compression compression;
  if (std::string bad = parseCompression(v, compression); !bad.empty()) return bad;
  s.own[indexOf(section)] = compression;
  return {};
}
std::string applyWram(GfxSettings& s, std::string_view v) {
  s.wram.fill(v == "true");
  return {};
}
std::string applyWramSections(GfxSettings& s, std::string_view v) {
  std::array<bool, kSectionCount> wram{};
  while (true) {
    const size_t comma = v.find(',');
    const std::string_view name = v.substr(0, comma);
    bool found = false;
    for (size_t i = 0; i < kSectionCount; ++i) {
      if (kSectionNames[i].symbol == name) wram[i] = found = true;
    }
    if (!found) return "a section is tiles, palette, bitmap or map (several joined by commas)";
    if (comma == std::string_view::npos) break;
    v.remove_prefix(comma + 1);
  }
  s.wram = wram;
  return {};
}
std::string applyReduce(GfxSettings& s, std::string_view v) {
  Reduction reduction{};
  std::string bad = pick(kReductionNames, v, &ReductionName::reduction, reduction, "the reduction");
  if (bad.empty()) s.graphics.reduce = reduction;
  return bad;
}
std::string applyMapLayout(GfxSettings& s, std::string_view v) {
  return pick(kMapLayouts, v, &MapLayoutInfo::layout, s.graphics.layout, "the layout");
}
std::string applyTileBase(GfxSettings& s, std::string_view v) {
  return parseNumber(v, 0, 1023, s.graphics.tileBase);
}
std::string applyBlankTile(GfxSettings& s, std::string_view v) {
  s.graphics.blankTile = v == "true";
  return {};
}
std::string applyPaletteBanks(GfxSettings& s, std::string_view v) {
  s.graphics.exactBanks = false;
  return parseNumber(v, 1, 16, s.graphics.paletteBanks);
}
std::string applyPaletteBanksExact(GfxSettings& s, std::string_view v) {
  s.graphics.exactBanks = true;
  return parseNumber(v, 1, 16, s.graphics.paletteBanks);
}
std::string applyBankBase(GfxSettings& s, std::string_view v) {
  return parseNumber(v, 0, 15, s.graphics.bankBase);
}
std::string applyShared(GfxSettings& s, std::string_view v) {
  s.graphics.shared = v == "true";
  return {};
}
std::string applyPalette(GfxSettings& s, std::string_view v) {
  if (!paletteFormatOf(v)) return "a palette file ends in .pal, .gpl, .act, .hex, .png or .bmp";
  s.paletteFile = v;
  return {};
}
std::string applyMergeColors(GfxSettings& s, std::string_view v) {
  s.graphics.mergeColors = v == "true";
  return {};
}
std::string applyBankRule(GfxSettings& s, std::string_view v) {
  struct RuleName {
    BankRule rule;
    std::string_view name;
  };
  static constexpr std::array<RuleName, 2> kRules{
      {{BankRule::fewest, "fewest"}, {BankRule::firstFit, "first-fit"}}};
  return pick(kRules, v, &RuleName::rule, s.graphics.bankRule, "the bank rule");
}
std::string applyExportPalette(GfxSettings& s, std::string_view v) {
  s.exportPalette = paletteExportNamed(v);
  return s.exportPalette ? "" : "the export is gpl, pal, act or png";
}
std::string applyVerbose(GfxSettings& s, std::string_view v) {
  s.verbose = v == "true";
  return {};
}

using Row = OptionRow<GfxSettings>;
constexpr std::array<Row, 33> kOptions{{
    {"-o,--output", "output", "BASE", "path without extension (default: IMAGE's name)",
     &applyBase<GfxSettings>},
    {"-n,--name", "name", "NAME", "symbol prefix (default: BASE's file name)",
     &applyName<GfxSettings>},
    {"-f,--format", "format", "c|asm|bin", "BASE.c, BASE.s or BASE.<section>.bin; and BASE.h",
     &applyFormat<GfxSettings>},
    {"--no-header", "no-header", "", "leave BASE.h out", &applyNoHeader<GfxSettings>},
    {"--config", "config", "FILE",
     "options file; repeatable, a later one wins;\n"
     "IMAGE.tarn wins over them, the command line\n"
     "over all",
     &applyNothing<GfxSettings>},
    {"--no-options-file", "no-options-file", "", "do not read IMAGE.tarn",
     &applyNothing<GfxSettings>},
    {"-m,--mode", "mode", "MODE", "tiles (default), sprite, bitmap or map", &applyMode},
    {"-b,--bpp", "bpp", "N", "tiles: 4 or 8 (default by colours); bitmap: 8 or 16", &applyBpp},
    {"--metatile", "metatile", "WxH", "sprite size in tiles (default 1x1)", &applyMetatile},
    {"--transparent", "transparent", "RRGGBB", "the colour that becomes index 0",
     &applyTransparent},
    {"--transparent-index", "transparent-index", "N", "the index swapped with index 0",
     &applyTransparentIndex},
    {"--palette-size", "palette-size", "N", "palette entries written (default all of the depth)",
     &applyPaletteSize},
    {"--palette", "palette", "FILE",
     "the palette to use (.pal, .gpl, .act, .hex, .png,\n"
     ".bmp): 16 entries a bank at 4 bpp, pixels\n"
     "matched by colour",
     &applyPalette},
    {"--merge-colours", "merge-colours", "", "indexed pictures: equal 15-bit entries merge",
     &applyMergeColors},
    {"--export-palette", "export-palette", "KIND",
     "also write BASE.palette.KIND: gpl, pal, act or png", &applyExportPalette},
    {"-z,--compress", "compress", "KIND",
     "every section: none (default), lz77, lz77-vram,\n"
     "rle, huff4, huff8, diff8, diff16, chains such as\n"
     "diff8,lz77, or auto; a first lz77 is written as\n"
     "lz77-vram unless the section goes to work memory",
     &applyCompress},
    {"--tiles-compress", "tiles-compress", "KIND", "the tiles only",
     &applySectionCompress<Section::tiles>},
    {"--palette-compress", "palette-compress", "KIND", "the palette only",
     &applySectionCompress<Section::palette>},
    {"--bitmap-compress", "bitmap-compress", "KIND", "the bitmap only",
     &applySectionCompress<Section::bitmap>},
    {"--map-compress", "map-compress", "KIND", "the maps only",
     &applySectionCompress<Section::map>},
    {"--parse", "parse", "greedy|optimal", "LZ77 parse (default optimal)",
     &applyParse<GfxSettings>},
    {"--wram", "wram", "", "every section is decoded into work memory first", &applyWram},
    {"--wram-sections", "wram-sections", "LIST", "these sections only (e.g. map,tiles)",
     &applyWramSections},
    {"--reduce", "reduce", "KIND", "map: none, tiles or flips (default)", &applyReduce},
    {"--map-layout", "map-layout", "LAYOUT", "map: flat, screenblock (default) or affine",
     &applyMapLayout},
    {"--tile-base", "tile-base", "N", "map: index of the first tile (default 0)", &applyTileBase},
    {"--blank-tile", "blank-tile", "", "map: tile 0 is blank, for every empty cell",
     &applyBlankTile},
    {"--palette-banks", "palette-banks", "N",
     "tiles, sprite, map: up to N banks of 16 colours\n"
     "(default 1); the palette holds the banks used",
     &applyPaletteBanks},
    {"--palette-banks-exact", "palette-banks-exact", "N",
     "map: as --palette-banks, but exactly N banks\n"
     "are written",
     &applyPaletteBanksExact},
    {"--bank-base", "bank-base", "N", "tiles, sprite, map: the first bank's number\n(default 0)",
     &applyBankBase},
    {"--bank-rule", "bank-rule", "RULE", "fewest (default) or first-fit banks", &applyBankRule},
    {"--shared", "shared", "", "map: one tile set and palette for all IMAGEs", &applyShared},
    {"--verbose", "verbose", "", "one line on standard output: tiles, banks, sizes", &applyVerbose},
}};

constexpr std::array<std::string_view, 7> kFlags{
    "wram", "no-header", "blank-tile", "shared", "no-options-file", "verbose", "merge-colours"};

Compression sectionCompression(const GfxSettings& s, Section section) {
  if (s.own[indexOf(section)]) return *s.own[indexOf(section)];
  if (s.all) return *s.all;
  return {};
}

struct GfxCommand {
  RegisteredOptions options;
  std::vector<std::string> images;

  void run() const {
    // With several images (a shared tile set) the first one's options file counts.
    GfxSettings settings;
    const OptionOrigins origins =
        gatherSettings<GfxSettings>(kCommand, kOptions, kFlags, options, images.front(), settings);
    for (size_t i = 1; i < images.size() && !options.isSet("no-options-file"); ++i) {
      std::error_code ec;
      if (std::filesystem::exists(images[i] + ".tarn", ec)) {
        commandWarning(kCommand, images[i] + ".tarn is not read: with several images only " +
                                     images.front() + ".tarn counts");
      }
    }

    if (!settings.paletteFile.empty()) settings.graphics.givenPalette = readGivenPalette(settings);
    std::vector<Picture> pictures;
    for (const std::string& image : images) pictures.push_back(readImage(image));
    const GraphicsResult converted = convertGraphics(pictures, settings.graphics);
    const std::string& input = images.front();
    if (!converted.ok) {
      commandFailed(kCommand, (images.size() == 1 ? input : "the images") + ": " +
                                  origins.prefix(converted.options) + converted.reason);
    }
    for (const std::string& warning : converted.output.warnings) {
      commandWarning(kCommand, input + ": " + warning);
    }

    const std::string base = outputBase(settings.out, input);
    std::vector<std::string> summary{pictureSummary(settings.graphics, converted.output)};
    Asset asset = makeAsset(settings, origins, converted.output, base, summary);
    addBankTable(converted.output, settings.graphics.bankBase, asset);
    writeAsset(kCommand, asset, settings.out, base, input,
               exportedPalette(settings, converted.output, asset.name, base));
    if (settings.verbose) printSummary(kCommand, input, summary);
  }

  /// "pictures P, tiles CUT -> KEPT, banks B": tiles in every mode but
  /// bitmap, banks in map mode.
  std::string pictureSummary(const GraphicsOptions& given, const GraphicsOutput& out) const {
    std::string text = "pictures " + std::to_string(images.size());
    if (given.mode != GraphicsMode::bitmap) {
      text += ", tiles " + std::to_string(out.cellCount) + " -> " + std::to_string(out.tileCount);
    }
    if (given.mode == GraphicsMode::map || !out.unitBanks.empty())
      text += ", banks " + std::to_string(out.banksUsed);
    return text;
  }

  /// The 15-bit colours of --palette's file; fails the command with the
  /// file's name and the reader's clause.
  static std::vector<uint16_t> readGivenPalette(const GfxSettings& settings) {
    const std::string& path = settings.paletteFile;
    std::vector<uint8_t> file;
    if (std::string failure = readWholeFile(path, kMaxPaletteFileBytes, file); !failure.empty())
      commandFailed(kCommand, failure);
    PaletteRead read = readPalette(*paletteFormatOf(path), file);
    if (!read.ok) commandFailed(kCommand, path + ": " + read.reason);
    return std::move(read.colors15);
  }

  /// The tile or sprite banks, when banks are in play: a table of one byte
  /// each when they take more than one bank, else the one bank as a count;
  /// with the count of banks and the base the numbers start from.
  /// The table is stored plain whatever -z says: a game reads it byte by
  /// byte as it sets up each sprite.
  static void addBankTable(const GraphicsOutput& out, uint32_t bankBase, Asset& asset) {
    if (out.unitBanks.empty()) return;
    asset.counts.push_back({"PALETTE_BANKS", out.paletteBanks});
    asset.counts.push_back({"BANK_BASE", bankBase});
    if (out.banksUsed <= 1) {
      asset.counts.push_back({"BANK", out.unitBanks.front()});
      return;
    }
    AssetSection table;
    table.symbol = asset.name + "_banks";
    table.macroPrefix = upperCase(asset.name) + "_BANKS";
    table.binSuffix = ".banks.bin";
    table.bytes = out.unitBanks;
    table.decodedSize = static_cast<uint32_t>(out.unitBanks.size());
    asset.sections.push_back(std::move(table));
  }

  /// --export-palette's file: the palette section's colours in the form asked.
  static std::vector<OutputFile> exportedPalette(const GfxSettings& settings,
                                                 const GraphicsOutput& out, const std::string& name,
                                                 const std::string& base) {
    if (!settings.exportPalette) return {};
    std::vector<uint16_t> colors;
    for (size_t i = 0; i + 1 < out.palette.size(); i += 2)
      colors.push_back(static_cast<uint16_t>(out.palette[i] | out.palette[i + 1] << 8));
    if (colors.empty()) commandFailed(kCommand, "--export-palette: the output has no palette");
    PaletteWritten written = writePalette(*settings.exportPalette, colors, name);
    if (!written.ok) commandFailed(kCommand, "--export-palette: " + written.reason);
    return {OutputFile{base + std::string(paletteExportSuffix(*settings.exportPalette)),
                       std::string(written.file.begin(), written.file.end())}};
  }

  static Picture readImage(const std::string& path) {
    std::vector<uint8_t> file;
    if (std::string failure = readWholeFile(path, kMaxImageFile, file); !failure.empty()) {
      commandFailed(kCommand, failure);
    }
    PictureResult read = readPicture(file);
    if (!read.ok) commandFailed(kCommand, path + ": " + read.reason);
    return std::move(read.picture);
  }

  /// One section compressed, its summary added to `summary`.
  AssetSection section(const GfxSettings& settings, const OptionOrigins& origins, Section which,
                       std::vector<uint8_t> bytes, const std::string& name, const std::string& stem,
                       std::vector<std::string>& summary) const {
    const Compression compression = sectionCompression(settings, which);
    const SectionName& names = kSectionNames[indexOf(which)];
    const std::string symbol =
        stem.empty() ? std::string(names.symbol) : stem + "_" + std::string(names.symbol);
    const bool vram = !settings.wram[indexOf(which)];
    Compressed compressed = compress(bytes, compression, settings.out.parse, vram);
    if (!compressed.ok) {
      const std::string_view option[] = {settings.own[indexOf(which)] ? names.option : "compress"};
      commandFailed(kCommand, images.front() + ": " + origins.prefix(option) + symbol + ": " +
                                  compressed.reason);
    }
    AssetSection made{name + "_" + symbol,
                      upperCase(name) + "_" + upperCase(stem.empty() ? "" : stem + "_") +
                          std::string(names.macro),
                      "." + (stem.empty() ? "" : stem + ".") + std::string(names.symbol) + ".bin",
                      std::move(compressed.bytes),
                      static_cast<uint32_t>(bytes.size()),
                      compressed.format,
                      compressed.chain,
                      compressed.stageCount,
                      compressed.scratchSize,
                      vram ? "vram" : "wram"};
    summary.push_back(sectionSummary(symbol, made, compressed.candidates));
    return made;
  }

  Asset makeAsset(const GfxSettings& settings, const OptionOrigins& origins,
                  const GraphicsOutput& out, const std::string& base,
                  std::vector<std::string>& summary) const {
    const auto add = [&](Section which, const std::vector<uint8_t>& bytes, const std::string& name,
                         const std::string& stem) {
      return section(settings, origins, which, bytes, name, stem, summary);
    };
    Asset asset;
    asset.name = assetName(settings.out, base);
    asset.source = std::filesystem::path(images.front()).filename().string();
    asset.tool = "tarn gfx";
    const GraphicsMode mode = settings.graphics.mode;
    if (mode != GraphicsMode::bitmap)
      asset.sections.push_back(add(Section::tiles, out.tiles, asset.name, ""));
    if (!out.palette.empty())
      asset.sections.push_back(add(Section::palette, out.palette, asset.name, ""));
    if (mode == GraphicsMode::bitmap)
      asset.sections.push_back(add(Section::bitmap, out.bitmap, asset.name, ""));
    asset.counts = {{"WIDTH", out.width},
                    {"HEIGHT", out.height},
                    {"BPP", out.bpp},
                    {"TILE_COUNT", out.tileCount},
                    {"SPRITE_TILES", out.spriteTiles},
                    {"PALETTE_COUNT", out.paletteCount}};
    // What a reader of the output cannot tell from the bytes: the sprite's
    // shape, and the numbers and order the map entries were written with.
    const GraphicsOptions& given = settings.graphics;
    if (mode == GraphicsMode::sprite) {
      asset.counts.push_back({"METATILE_WIDTH", given.metatileWidth});
      asset.counts.push_back({"METATILE_HEIGHT", given.metatileHeight});
    }
    if (mode != GraphicsMode::map) return asset;
    asset.counts.push_back({"PALETTE_BANKS", out.paletteBanks});
    asset.counts.push_back({"TILE_BASE", given.tileBase});
    asset.counts.push_back({"BANK_BASE", given.bankBase});
    asset.texts.push_back({"MAP_LAYOUT", std::string(mapLayoutName(given.layout))});
    if (!out.maps.empty()) {
      asset.counts.push_back({"MAP_WIDTH", out.maps.front().width});
      asset.counts.push_back({"MAP_HEIGHT", out.maps.front().height});
    }
    const bool shared = settings.graphics.shared;
    std::vector<std::string> stems;
    for (size_t i = 0; i < out.maps.size(); ++i) {
      const std::string stem = shared ? makeIdentifier(fileStem(images[i])) : "";
      for (size_t j = 0; j < stems.size(); ++j) {
        if (stems[j] == stem) {
          commandFailed(kCommand, images[j] + " and " + images[i] + " would both name their map " +
                                      asset.name + "_" + stem + "_map");
        }
      }
      stems.push_back(stem);
      asset.sections.push_back(add(Section::map, out.maps[i].bytes, asset.name, stem));
      if (shared) {
        const std::string upper = upperCase(stem);
        asset.counts.push_back({upper + "_MAP_WIDTH", out.maps[i].width});
        asset.counts.push_back({upper + "_MAP_HEIGHT", out.maps[i].height});
      }
    }
    return asset;
  }
};

}  // namespace

void addGfxCommand(CLI::App& app) {
  CLI::App* command = app.add_subcommand("gfx", "images to tiles, sprites, bitmaps or maps");
  auto state = std::make_shared<GfxCommand>();
  registerOptions<GfxSettings>(*command, kOptions, state->options);
  command->add_option("IMAGE", state->images, "PNG or BMP image(s)")->required();
  command->callback([state] { state->run(); });
}

}  // namespace tarn
