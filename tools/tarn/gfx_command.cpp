/*
 * Converts pictures to tiles, sprites, bitmaps or maps and writes them out as one asset. Each
 * option's text goes through its row of kOptions to an apply function that fills GfxSettings;
 * GfxCommand::run then reads the images, converts them in one call, and turns the output into
 * compressed sections and named counts. The settings have to be complete before an image is read,
 * because the mode decides whether it is taken as a still picture or as animation frames, and
 * frames can still set the sprite shape before the conversion. Failures leave through
 * commandFailed, which does not return.
 */
#include "tools/tarn/gfx_command.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "format/name_lookup.h"
#include "graphics/animation.h"
#include "graphics/aseprite_reader.h"
#include "graphics/conversion.h"
#include "graphics/palette_files.h"
#include "graphics/read_picture.h"
#include "graphics/reduce_colours.h"
#include "graphics/sheet_data.h"
#include "output/asset_names.h"
#include "tools/tarn/animation_asset.h"
#include "tools/tarn/asset_output.h"
#include "tools/tarn/asset_summary.h"
#include "tools/tarn/command_options.h"

namespace tarn {
namespace {

constexpr std::string_view kCommand = "gfx";
// One gibibyte, the most readImageFile accepts for an image.
constexpr uint64_t kMaxImageFile = uint64_t{1} << 30;

// The values index kSectionNames, GfxSettings::own and GfxSettings::wram, so a new section needs
// its row at the same position in kSectionNames and a higher kSectionCount.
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
// The rows stand in the order of Section: indexOf(Section::palette) is 1, which finds "palette"
// here. The symbol is also the spelling that --wram-sections accepts.
constexpr std::array<SectionName, kSectionCount> kSectionNames{
    {{"tiles", "TILES", "tiles-compress"},
     {"palette", "PALETTE", "palette-compress"},
     {"bitmap", "BITMAP", "bitmap-compress"},
     {"map", "MAP", "map-compress"}}};

/// What picks the picture of an Aseprite file and an animation's frames.
struct AnimationSettings {
  // Optional, because --frame 0 has to differ from no --frame: sprite mode refuses the option for
  // an Aseprite file whatever its number.
  std::optional<uint32_t> frame;    ///< --frame
  std::vector<std::string> layers;  ///< --layer, every one given
  std::string sheetData;            ///< --sheet-data; empty: IMAGE's stem + .json, if any
  bool dedupe = false;              ///< --dedupe-frames
  bool metatileGiven = false;       ///< --metatile was given: frames are cut into sprites
};

struct GfxSettings {
  OutputSettings out;
  AnimationSettings animation;
  GraphicsOptions graphics;
  // An empty optional means the option was not given, while a Compression without stages means
  // "none" was asked for. sectionCompression relies on the difference.
  std::optional<Compression> all;                             ///< -z
  std::array<std::optional<Compression>, kSectionCount> own;  ///< --tiles-compress, ...
  /// Sections decoded into work memory first (--wram, --wram-sections); the
  /// others go straight to video or palette memory.
  std::array<bool, kSectionCount> wram{};
  bool verbose = false;
  std::string paletteFile;                     ///< --palette, read once the options are known
  std::optional<PaletteExport> exportPalette;  ///< --export-palette
};

// Looks a name up in a table and stores the value of its row. The member pointer says which field
// holds that value, so tables with different row types share this one function. An unknown name
// leaves target as it was and returns a message listing the table's names.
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
  // parseNumber only checks the range, so a depth such as 5 gets this far and is refused here.
  if (bpp != 4 && bpp != 8 && bpp != 16) return "the depth is 4, 8 or 16";
  s.graphics.bpp = bpp;
  return {};
}
std::string applyMetatile(GfxSettings& s, std::string_view v) {
  const size_t x = v.find('x');
  constexpr const char* kShape = "a sprite shape is WxH in tiles, from 1x1 to 8x8";
  if (x == std::string_view::npos) return kShape;
  // Both numbers are read into locals before either is stored, so a bad height cannot leave a new
  // width behind. "4x2" splits at the x into a width of 4 and a height of 2 tiles.
  uint32_t w = 0, h = 0;
  if (!parseNumber(v.substr(0, x), 1, 8, w).empty() ||
      !parseNumber(v.substr(x + 1), 1, 8, h).empty()) {
    return kShape;
  }
  s.graphics.metatileWidth = w;
  s.graphics.metatileHeight = h;
  // Lets fitFrames tell an explicit 1x1 from the default 1x1; only without the option does the
  // frame itself become the sprite.
  s.animation.metatileGiven = true;
  return {};
}
std::string applyTransparent(GfxSettings& s, std::string_view v) {
  if (v.starts_with("#"))
    v.remove_prefix(1);
  else if (v.starts_with("0x"))
    v.remove_prefix(2);
  uint32_t color = 0;
  const auto [end, error] = std::from_chars(v.data(), v.data() + v.size(), color, 16);
  // The length test is needed because from_chars would read "FF" as a valid number, and the end
  // test because it stops without an error at the G of "12345G". "#FF00FF" loses its # and gives
  // 0xFF00FF.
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
  // Stored only once the whole text has parsed. "none" is stored too, as a Compression without
  // stages, and so replaces a chain that an earlier options file asked for.
  s.all = compression;
  return {};
}
// The section is a template argument because a row of kOptions holds a plain function pointer,
// which has no room for one. Each instantiation writes its own slot of GfxSettings::own.
template <Section section>
std::string applySectionCompress(GfxSettings& s, std::string_view v) {
  Compression compression;
  if (std::string bad = parseCompression(v, compression); !bad.empty()) return bad;
  s.own[indexOf(section)] = compression;
  return {};
}
std::string applyWram(GfxSettings& s, std::string_view v) {
  // Sets all four sections, and --wram-sections replaces all four, so the one applied last
  // decides. The command line's options are applied in table order, where --wram comes first:
  // "--wram --wram-sections map" leaves only the map in work memory.
  s.wram.fill(v == "true");
  return {};
}
std::string applyWramSections(GfxSettings& s, std::string_view v) {
  // The list is gathered in a local, so a refused name changes nothing and an accepted list
  // replaces the earlier choice instead of adding to it. "map,tiles" sets entries 3 and 0; naming
  // a section twice does no harm, and an empty name, as after a trailing comma, matches no row and
  // is refused.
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
  // The setting changes only for a known name; otherwise the earlier reduction stays and the
  // message goes back.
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
  // Flags arrive as the text "true" or "false", not by their mere presence, so a later source can
  // switch off what an earlier options file switched on.
  s.graphics.blankTile = v == "true";
  return {};
}
std::string applyPaletteBanks(GfxSettings& s, std::string_view v) {
  // Both bank options write paletteBanks, and each sets exactBanks its own way, so the last one
  // applied decides the number and its meaning together. With both on the command line that is
  // --palette-banks-exact, which stands later in the table.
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
std::string applySharedPalette(GfxSettings& s, std::string_view v) {
  s.graphics.sharedPalette = v == "true";
  return {};
}
std::string applyQuantize(GfxSettings& s, std::string_view v) {
  s.graphics.quantize = v == "true";
  return {};
}
std::string applyDither(GfxSettings& s, std::string_view v) {
  return pick(kDitherNames, v, &DitherName::dither, s.graphics.dither, "the dithering");
}
std::string applyPalette(GfxSettings& s, std::string_view v) {
  // Only the file's ending is checked here. readGivenPalette depends on that check, because it
  // dereferences paletteFormatOf's answer for the same path without testing it again.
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
  // The names of the bank rules are kept in a table here so that pick can serve this option like
  // the others, message included.
  static constexpr std::array<RuleName, 2> kRules{
      {{BankRule::fewest, "fewest"}, {BankRule::firstFit, "first-fit"}}};
  return pick(kRules, v, &RuleName::rule, s.graphics.bankRule, "the bank rule");
}
std::string applyExportPalette(GfxSettings& s, std::string_view v) {
  // An unknown kind leaves the optional empty, which is also how the next line recognises the
  // refusal.
  s.exportPalette = paletteExportNamed(v);
  return s.exportPalette ? "" : "the export is gpl, pal, act or png";
}
std::string applyVerbose(GfxSettings& s, std::string_view v) {
  s.verbose = v == "true";
  return {};
}

std::string applyFrame(GfxSettings& s, std::string_view v) {
  uint32_t frame = 0;
  if (std::string bad = parseNumber(v, 0, 65535, frame); !bad.empty()) return bad;
  s.animation.frame = frame;
  return {};
}
std::string applyLayer(GfxSettings& s, std::string_view v) {
  if (v.empty()) return "the layer name is empty";
  // Adds to the list where other options overwrite their value, so layers named in options files
  // and on the command line are all taken, in the order applied.
  s.animation.layers.emplace_back(v);
  return {};
}
std::string applySheetData(GfxSettings& s, std::string_view v) {
  if (v.empty()) return "the file name is empty";
  s.animation.sheetData = v;
  return {};
}
std::string applyDedupeFrames(GfxSettings& s, std::string_view v) {
  s.animation.dedupe = v == "true";
  return {};
}

using Row = OptionRow<GfxSettings>;
// The order of the rows matters, because the command line's options are applied in it and a later
// row can override an earlier one. The valueName is more than help text: "FILE" makes a relative
// path in the image's own options file count from that file's folder, and an empty one marks a
// flag, whose name has to be in kFlags as well. The array's size is written out, so it has to grow
// with each new row; a size too large would leave rows with no name and a null apply.
constexpr std::array<Row, 41> kOptions{{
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
    {"--write-config", "write-config", "FILE",
     "write the other options to FILE as an options\n"
     "file and convert nothing (no IMAGE)",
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
    {"--quantize,--quantise", "quantize", "",
     "reduce the colours of a picture that has more\n"
     "than its mode holds (8 bpp, or 4 bpp with -b 4\n"
     "or --palette-banks)",
     &applyQuantize},
    {"--dither", "dither", "KIND", "with --quantize: none (default), ordered or\ndiffusion",
     &applyDither},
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
    {"--shared-palette", "shared-palette", "",
     "one palette for all IMAGEs, each with its own\n"
     "tiles, bitmap or map (NAME_<stem>_...)",
     &applySharedPalette},
    {"--verbose", "verbose", "", "one line on standard output: tiles, banks, sizes", &applyVerbose},
    {"--frame", "frame", "N", "Aseprite: the frame read (default 0)", &applyFrame},
    {"--layer", "layer", "NAME", "Aseprite: take this layer (or group); repeatable", &applyLayer},
    {"--sheet-data", "sheet-data", "FILE",
     "sprite: the sheet's frames and tags (default:\n"
     "IMAGE's name with .json, when it exists)",
     &applySheetData},
    {"--dedupe-frames", "dedupe-frames", "", "sprite: store equal frames once", &applyDedupeFrames},
}};

// The names of the ten rows of kOptions whose valueName is empty. readOptionFiles knows flags by
// this list alone, so a flag left out of it would not have its value in an options file normalised
// to "true" or "false".
constexpr std::array<std::string_view, 10> kFlags{
    "wram",    "no-header",     "blank-tile", "shared",        "no-options-file",
    "verbose", "dedupe-frames", "quantize",   "merge-colours", "shared-palette"};

// The section's own option beats -z wherever each was given, since they are kept in separate
// fields. With "-z lz77 --palette-compress none" the palette is stored plain and the other
// sections take lz77; a palette-compress line in an options file likewise holds against a -z on
// the command line.
Compression sectionCompression(const GfxSettings& s, Section section) {
  if (s.own[indexOf(section)]) return *s.own[indexOf(section)];
  if (s.all) return *s.all;
  return {};
}

struct GfxCommand {
  RegisteredOptions options;
  std::vector<std::string> images;

  // Runs after the parse, in steps that build on each other: settings, palette file, images,
  // conversion, animation tables, asset, files. A failure in any step ends the command there, so
  // the steps do not check whether an earlier one worked.
  void run() const {
    // This has to come first. Only --write-config allows a call without images, so once it returns
    // false there is at least one and images.front() can be used below.
    if (writeConfigIfAsked<GfxSettings>(kCommand, kOptions, kFlags, options, "IMAGE",
                                        !images.empty())) {
      return;
    }
    // With several images (a shared tile set) the first one's options file counts.
    GfxSettings settings;
    const OptionOrigins origins =
        gatherSettings<GfxSettings>(kCommand, kOptions, kFlags, options, images.front(), settings);
    // Starts at the second image, since the first one's options file has just been applied. The
    // warning keeps a user from expecting settings that were passed over. Taking an error code
    // makes a path that cannot be examined count as absent instead of throwing.
    for (size_t i = 1; i < images.size() && !options.isSet("no-options-file"); ++i) {
      std::error_code ec;
      if (std::filesystem::exists(images[i] + ".tarn", ec)) {
        commandWarning(kCommand, images[i] + ".tarn is not read: with several images only " +
                                     images.front() + ".tarn counts");
      }
    }

    // Read here and not in applyPalette, so that only the path that won is opened; a palette named
    // in an options file and overridden on the command line need not even exist.
    if (!settings.paletteFile.empty()) settings.graphics.givenPalette = readGivenPalette(settings);
    std::vector<Picture> pictures;
    std::optional<AnimationFrames> frames;
    for (const std::string& image : images) {
      // The bytes are loaded once and handed to both readers below, which look at the contents to
      // tell Aseprite files from others.
      const std::vector<uint8_t> file = readImageFile(image);
      frames = readFrames(settings, image, file);
      if (frames) {
        // Only the sheet is moved out. The frame size, durations and tags stay in frames for
        // animationTables.
        pictures.push_back(std::move(frames->sheet));
      } else {
        pictures.push_back(readImage(settings.animation, image, file));
      }
    }
    // This and the next check wait until the images are read, because whether there is an
    // animation depends on the file's contents and on a data file beside it, not on the options
    // alone.
    if (frames && settings.graphics.sharedPalette) {
      commandFailed(kCommand, picturesNamed() +
                                  ": --shared-palette takes still pictures; an animation's "
                                  "frames are converted without it");
    }
    if (settings.animation.dedupe && !frames) {
      commandFailed(kCommand, picturesNamed() +
                                  ": --dedupe-frames is for animations: an Aseprite file, or a "
                                  "sheet with its data, in sprite mode");
    }
    // All pictures go in together, in the order of images, since a shared tile set or palette has
    // to see every one of them. The asset builders count on that order when they pair output i
    // with the name of image i.
    GraphicsResult converted = convertGraphics(pictures, settings.graphics);
    const std::string& input = images.front();
    if (!converted.ok) {
      // The converter names the options its refusal concerns, and the prefix turns them into where
      // they were given, as in "hero.png: --bpp: " followed by the reason, or the options file and
      // its line in place of --bpp.
      commandFailed(kCommand,
                    picturesNamed() + ": " + origins.prefix(converted.options) + converted.reason);
    }
    for (const std::string& warning : converted.output.warnings) {
      commandWarning(kCommand, input + ": " + warning);
    }

    std::optional<AnimationTables> tables;
    // Has to run before the summary and the asset are made: with --dedupe-frames it replaces the
    // tiles and the tile count in converted.output, and both must show the shortened set.
    if (frames) tables = animationTables(settings, *frames, converted.output);
    const std::string base = outputBase(settings.out, input);
    // The first line of the summary describes the pictures; section() appends one more for each
    // section it compresses. It is gathered even without --verbose and then simply not printed.
    std::vector<std::string> summary{pictureSummary(settings.graphics, converted.output)};
    const bool sharedPalette = settings.graphics.sharedPalette;
    Asset asset = sharedPalette
                      ? makeSharedPaletteAsset(settings, origins, converted.output, base, summary)
                      : makeAsset(settings, origins, converted.output, base, summary);
    if (tables) {
      if (std::string bad = addAnimationTables(*tables, asset); !bad.empty()) {
        commandFailed(kCommand, input + ": " + bad);
      }
    }
    // Left out with --shared-palette because makeSharedPaletteAsset has already added the bank
    // counts once and each picture's own banks.
    if (!sharedPalette) addBankTable(converted.output, settings.graphics.bankBase, asset);
    // The exported palette is made as an argument, so it is finished before writeAsset starts; a
    // refused export fails the command before that call writes anything.
    writeAsset(kCommand, asset, settings.out, base, input,
               exportedPalette(settings, converted.output, asset.name, base));
    if (settings.verbose) printSummary(kCommand, input, summary);
  }

  /// Who a refusal concerns: the one image; with --shared-palette every
  /// image by name, since the palette is theirs together; else "the images".
  std::string picturesNamed() const {
    // A single image is named in either case, so the flag only matters when there are several.
    if (images.size() == 1) return images.front();
    if (!options.isSet("shared-palette")) return "the images";
    std::string names;
    for (const std::string& image : images) names += (names.empty() ? "" : ", ") + image;
    return names;
  }

  /// "pictures P, tiles CUT -> KEPT, banks B, psnr5 Q dB": tiles in every
  /// mode but bitmap, banks in map mode and wherever tiles took banks (with
  /// --shared-palette the call's), psnr5 when the colours were reduced.
  std::string pictureSummary(const GraphicsOptions& given, const GraphicsOutput& out) const {
    std::string text = "pictures " + std::to_string(images.size());
    if (given.mode != GraphicsMode::bitmap) {
      text += ", tiles " + std::to_string(out.cellCount) + " -> " + std::to_string(out.tileCount);
    }
    if (given.mode == GraphicsMode::map || !out.unitBanks.empty() ||
        (given.sharedPalette && out.banksUsed != 0))
      text += ", banks " + std::to_string(out.banksUsed);
    return text + psnrSummary(out.psnr5);
  }

  /// ", psnr5 Q dB", one Q per picture joined by "/", two decimals ("inf"
  /// when exact); empty when no colours were reduced.
  static std::string psnrSummary(std::span<const double> psnr5) {
    if (psnr5.empty()) return {};
    std::string text = ", psnr5 ";
    for (size_t i = 0; i < psnr5.size(); ++i) {
      char figure[32];
      std::snprintf(figure, sizeof figure, "%.2f", psnr5[i]);
      // Pictures without any error have an infinite figure, and the C library may print that as
      // "inf" or "infinity", so the word is fixed here. Figures of 38.214 and infinity give ",
      // psnr5 38.21/inf dB".
      text += (i == 0 ? "" : "/") + std::string(std::isinf(psnr5[i]) ? "inf" : figure);
    }
    return text + " dB";
  }

  /// The 15-bit colours of --palette's file; fails the command with the
  /// file's name and the reader's clause.
  static std::vector<uint16_t> readGivenPalette(const GfxSettings& settings) {
    const std::string& path = settings.paletteFile;
    std::vector<uint8_t> file;
    if (std::string failure = readWholeFile(path, kMaxPaletteFileBytes, file); !failure.empty())
      commandFailed(kCommand, failure);
    // The dereference holds because applyPalette, the only place that sets the path, refuses
    // endings without a format.
    PaletteRead read = readPalette(*paletteFormatOf(path), file);
    if (!read.ok) commandFailed(kCommand, path + ": " + read.reason);
    // The move is written out because a member of a local object, unlike the object itself, is
    // copied on return.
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
    addPictureBanks(out, "", asset);
  }

  /// One picture's banks: NAME_<stem>_banks, or NAME_<STEM>_BANK when all
  /// its units take one (no stem: the asset's one picture).
  static void addPictureBanks(const GraphicsOutput& out, const std::string& stem, Asset& asset) {
    if (out.unitBanks.empty()) return;
    // With the asset "town" and the stem "cave", the table becomes town_cave_banks with the macro
    // prefix TOWN_CAVE_BANKS and the file suffix .cave.banks.bin. Without a stem these are
    // town_banks, TOWN_BANKS and .banks.bin.
    const std::string macro = stem.empty() ? "" : upperCase(stem) + "_";
    // Banks 2, 2, 2 become the single count BANK = 2, while 2, 3, 2 become a table of three bytes.
    // front() is valid because an empty list has already returned.
    if (std::all_of(out.unitBanks.begin(), out.unitBanks.end(),
                    [&](uint8_t bank) { return bank == out.unitBanks.front(); })) {
      asset.counts.push_back({macro + "BANK", out.unitBanks.front()});
      return;
    }
    AssetSection table;
    table.symbol = asset.name + "_" + (stem.empty() ? "" : stem + "_") + "banks";
    table.macroPrefix = upperCase(asset.name) + "_" + macro + "BANKS";
    table.binSuffix = "." + (stem.empty() ? "" : stem + ".") + "banks.bin";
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
    // Each colour is two bytes, low byte first: E0 03 gives 0xE0 | 0x03 << 8 = 0x03E0. Comparing i
    // + 1 with the size skips an odd last byte and keeps an empty palette from wrapping round.
    for (size_t i = 0; i + 1 < out.palette.size(); i += 2)
      colors.push_back(static_cast<uint16_t>(out.palette[i] | out.palette[i + 1] << 8));
    if (colors.empty()) commandFailed(kCommand, "--export-palette: the output has no palette");
    PaletteWritten written = writePalette(*settings.exportPalette, colors, name);
    if (!written.ok) commandFailed(kCommand, "--export-palette: " + written.reason);
    // Built from iterators, so zero bytes in a binary format such as act or png are kept and do
    // not end the string.
    return {OutputFile{base + std::string(paletteExportSuffix(*settings.exportPalette)),
                       std::string(written.file.begin(), written.file.end())}};
  }

  static std::vector<uint8_t> readImageFile(const std::string& path) {
    std::vector<uint8_t> file;
    if (std::string failure = readWholeFile(path, kMaxImageFile, file); !failure.empty()) {
      commandFailed(kCommand, failure);
    }
    return file;
  }

  static Picture readImage(const AnimationSettings& animation, const std::string& path,
                           const std::vector<uint8_t>& file) {
    // Refused rather than ignored, and --frame 0 counts as given. sheetAnimation reads its sheet
    // through here too, so a PNG sheet with --layer meets the same refusal.
    if ((animation.frame || !animation.layers.empty()) && !isAseprite(file)) {
      commandFailed(kCommand, path + ": --frame and --layer are for Aseprite files");
    }
    // Frame 0 is the default. For a PNG or BMP the selection holds nothing but defaults, because
    // the check above has turned away anything else.
    const AsepriteSelection selection{animation.frame.value_or(0), animation.layers};
    PictureResult read = readPicture(file, {}, selection);
    if (!read.ok) commandFailed(kCommand, path + ": " + read.reason);
    return std::move(read.picture);
  }

  // Sprite mode: an Aseprite file's frames, or a sheet's frames as its data
  // gives them (--sheet-data, or IMAGE's name with .json beside it). Nothing
  // for a sheet without data, or in the other modes, where the picture is
  // read as it is.
  static std::optional<AnimationFrames> readFrames(GfxSettings& settings, const std::string& path,
                                                   const std::vector<uint8_t>& file) {
    // The settings are not const here because fitFrames, called at the end, may store the sprite
    // shape in them.
    const AnimationSettings& animation = settings.animation;
    const bool sprite = settings.graphics.mode == GraphicsMode::sprite;
    const bool aseprite = isAseprite(file);
    if (!sprite && !animation.sheetData.empty())
      commandFailed(kCommand, path + ": --sheet-data is for sprite mode");
    if (!sprite) return std::nullopt;
    // Only Aseprite files are caught here. For other files in sprite mode, --frame is refused by
    // readImage, which they reach with sheet data or without it.
    if (aseprite && animation.frame) {
      commandFailed(kCommand, path +
                                  ": sprite mode converts every frame of an Aseprite file; "
                                  "--frame is for the other modes");
    }
    std::optional<AnimationFrames> frames =
        aseprite ? asepriteAnimation(animation, path, file) : sheetAnimation(animation, path, file);
    // Done before run converts anything, because the conversion cuts the sheet by the metatile
    // size that this may set.
    if (frames) fitFrames(settings, *frames, path);
    return frames;
  }

  static AnimationFrames asepriteAnimation(const AnimationSettings& animation,
                                           const std::string& path,
                                           const std::vector<uint8_t>& file) {
    if (!animation.sheetData.empty()) {
      commandFailed(kCommand, path +
                                  ": an Aseprite file has its frames; --sheet-data is for "
                                  "PNG and BMP sheets");
    }
    // The whole document is read, not one picture of it, since each frame is needed along with its
    // duration and the tags. The --layer names then limit what the frames show.
    const AsepriteResult document = readAseprite(file);
    if (!document.ok) commandFailed(kCommand, path + ": " + document.reason);
    AnimationFramesResult read = asepriteFrames(document.document, animation.layers);
    if (!read.ok) commandFailed(kCommand, path + ": " + read.reason);
    return std::move(read.frames);
  }

  // Nothing when no data is given and none lies beside the sheet.
  static std::optional<AnimationFrames> sheetAnimation(const AnimationSettings& animation,
                                                       const std::string& path,
                                                       const std::vector<uint8_t>& file) {
    std::string dataPath = animation.sheetData;
    if (dataPath.empty()) {
      std::filesystem::path beside(path);
      // gfx/hero.png looks for gfx/hero.json.
      beside.replace_extension(".json");
      std::error_code ec;
      // A missing file here just means a plain sheet, so nothing is reported. A path from
      // --sheet-data skips this test, and its absence becomes a failure in readWholeFile.
      if (!std::filesystem::exists(beside, ec)) return std::nullopt;
      dataPath = beside.string();
    }
    // Decoded only now that there is data to go with it; for a sheet without data this function
    // has already returned, and run decodes the image itself.
    const Picture sheet = readImage(animation, path, file);
    std::vector<uint8_t> text;
    if (std::string failure = readWholeFile(dataPath, kMaxSheetDataBytes, text); !failure.empty()) {
      // The failure already names the data file. The image goes in front, and the option too when
      // the user chose the file, to show why it was being read.
      commandFailed(kCommand,
                    path + (animation.sheetData.empty() ? ": " : ": --sheet-data: ") + failure);
    }
    const SheetDataResult data =
        readSheetData(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
    // From here on messages name the data file and not the image, because a fault in the data, or
    // frames that do not suit the sheet, are corrected there.
    if (!data.ok) commandFailed(kCommand, dataPath + ": " + data.reason);
    AnimationFramesResult read = sheetFrames(sheet, data.data);
    if (!read.ok) commandFailed(kCommand, dataPath + ": " + read.reason);
    return std::move(read.frames);
  }

  // The sprite shape of an animation: the frame itself, or --metatile when
  // it divides the frame into whole sprites (so sprites never straddle two
  // frames and every frame has the same tiles).
  static void fitFrames(GfxSettings& settings, const AnimationFrames& frames,
                        const std::string& path) {
    GraphicsOptions& graphics = settings.graphics;
    if (!settings.animation.metatileGiven) {
      // Checked before the division below, which would silently drop the remainder of a size that
      // is not a multiple of 8. A frame of 32x16 pixels becomes a sprite of 4x2 tiles.
      if (std::string bad = checkSpriteShape(frames.frameWidth, frames.frameHeight); !bad.empty())
        commandFailed(kCommand, path + ": " + bad);
      graphics.metatileWidth = frames.frameWidth / 8;
      graphics.metatileHeight = frames.frameHeight / 8;
      return;
    }
    // --metatile 2x2 means 16x16 pixels: a 32x16 frame holds two such sprites, but 24x16 is
    // refused because 24 % 16 is 8. Neither divisor can be zero, as applyMetatile takes only 1 to
    // 8.
    const uint32_t w = graphics.metatileWidth * 8, h = graphics.metatileHeight * 8;
    if (frames.frameWidth % w != 0 || frames.frameHeight % h != 0) {
      commandFailed(kCommand, path + ": a frame of " + std::to_string(frames.frameWidth) + "x" +
                                  std::to_string(frames.frameHeight) +
                                  " pixels is no whole number of " + std::to_string(w) + "x" +
                                  std::to_string(h) + " sprites");
    }
  }

  // The tables of an animation; with --dedupe-frames, the tiles of equal
  // frames are stored once first. Frames are equal when their tiles and
  // their sprites' banks are; the bank table keeps one byte for every
  // frame's sprites in frame order, so a game reads it beside
  // frame_first_tile by frame number.
  AnimationTables animationTables(const GfxSettings& settings, const AnimationFrames& frames,
                                  GraphicsOutput& out) const {
    AnimationTables tables;
    // There is one duration for each frame, so their number is the frame count.
    tables.frameCount = static_cast<uint32_t>(frames.durationsMs.size());
    // A frame of 32x16 pixels has 32 / 8 * (16 / 8) = 8 tiles. The inner brackets matter: without
    // them the product would be divided by 8 only at the end.
    tables.tilesPerFrame = frames.frameWidth / 8 * (frames.frameHeight / 8);
    tables.durationsMs = frames.durationsMs;
    tables.tags = frames.tags;
    // firstTile stays empty on this path, since no frame has been moved; only the deduplicated set
    // needs a table of where each frame starts.
    if (!settings.animation.dedupe) return tables;
    // The fourth argument is the size of a tile in bytes: 64 pixels of bpp bits are 8 * bpp bytes,
    // 32 at 4 bpp and 64 at 8 bpp. The banks go along so that frames with equal tiles but
    // different banks stay apart.
    DedupedFramesResult deduped = dedupeFrames(out.tiles, tables.frameCount, tables.tilesPerFrame,
                                               out.bpp * 8, out.unitBanks);
    if (!deduped.ok) commandFailed(kCommand, images.front() + ": " + deduped.reason);
    // The tiles and their count are replaced together, because the asset publishes the count as
    // TILE_COUNT beside the bytes. out.unitBanks is left whole, one entry for each sprite of every
    // frame.
    out.tiles = std::move(deduped.frames.tiles);
    out.tileCount = deduped.frames.tileCount;
    tables.firstTile = std::move(deduped.frames.firstTile);
    return tables;
  }

  /// One section compressed, its summary added to `summary`.
  AssetSection section(const GfxSettings& settings, const OptionOrigins& origins, Section which,
                       std::vector<uint8_t> bytes, const std::string& name, const std::string& stem,
                       std::vector<std::string>& summary) const {
    const Compression compression = sectionCompression(settings, which);
    const SectionName& names = kSectionNames[indexOf(which)];
    const std::string symbol =
        stem.empty() ? std::string(names.symbol) : stem + "_" + std::string(names.symbol);
    // Video memory is the default target, which makes compress use the video-memory form of the
    // stage that runs first; --wram and --wram-sections lift that for the sections they name.
    const bool vram = !settings.wram[indexOf(which)];
    Compressed compressed = compress(bytes, compression, settings.out.parse, vram);
    if (!compressed.ok) {
      // Blames the option that decided, by the same rule as sectionCompression: the section's own
      // if given, else -z. When neither was given the prefix is empty and the message goes
      // straight on to the section.
      const std::string_view option[] = {settings.own[indexOf(which)] ? names.option : "compress"};
      commandFailed(kCommand, images.front() + ": " + origins.prefix(option) + symbol + ": " +
                                  compressed.reason);
    }
    // The values follow the order of AssetSection's fields. For the asset "town", tiles are named
    // town_tiles, TOWN_TILES and .tiles.bin; with the stem "cave" they are town_cave_tiles,
    // TOWN_CAVE_TILES and .cave.tiles.bin. The decoded size comes from the input bytes, which
    // compress has only read, so moving the compressed ones out does not disturb it.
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
    // The candidates are filled only for auto, and they are still intact because just the bytes
    // were moved out of compressed.
    summary.push_back(sectionSummary(symbol, made, compressed.candidates));
    return made;
  }

  Asset makeAsset(const GfxSettings& settings, const OptionOrigins& origins,
                  const GraphicsOutput& out, const std::string& base,
                  std::vector<std::string>& summary) const {
    // Binds the arguments that are the same for every section of this asset. The compressed
    // sections are appended in the order tiles, palette, bitmap, maps, leaving out those the mode
    // or the output lacks.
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
    // This assigns the whole list, so counts pushed before it would be lost; the ones that depend
    // on the mode follow below.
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
    // The other modes are complete here; everything after this line concerns maps only.
    if (mode != GraphicsMode::map) return asset;
    asset.counts.push_back({"PALETTE_BANKS", out.paletteBanks});
    asset.counts.push_back({"TILE_BASE", given.tileBase});
    asset.counts.push_back({"BANK_BASE", given.bankBase});
    asset.texts.push_back({"MAP_LAYOUT", std::string(mapLayoutName(given.layout))});
    if (!out.maps.empty()) {
      // The plain MAP_WIDTH and MAP_HEIGHT are those of the first map. With --shared each map gets
      // a pair of its own in the loop below as well.
      asset.counts.push_back({"MAP_WIDTH", out.maps.front().width});
      asset.counts.push_back({"MAP_HEIGHT", out.maps.front().height});
    }
    const bool shared = settings.graphics.shared;
    // Without --shared each stem is an empty string, so the section is simply NAME_map. With it
    // there is one stem for each image, and map i is taken to come from image i.
    const std::vector<std::string> stems =
        shared ? imageStems(asset.name, "map") : std::vector<std::string>(out.maps.size());
    for (size_t i = 0; i < out.maps.size(); ++i) {
      const std::string& stem = stems[i];
      asset.sections.push_back(add(Section::map, out.maps[i].bytes, asset.name, stem));
      if (shared) {
        const std::string upper = upperCase(stem);
        asset.counts.push_back({upper + "_MAP_WIDTH", out.maps[i].width});
        asset.counts.push_back({upper + "_MAP_HEIGHT", out.maps[i].height});
      }
    }
    return asset;
  }

  /// Each image's stem as an identifier; refused when two images would
  /// name their sections alike (NAME_<stem>_<what>).
  std::vector<std::string> imageStems(const std::string& name, std::string_view what) const {
    // Built in step with images, so stems[j] belongs to images[j] and the message can name both
    // files. gfx/hero.png and ui/hero.png both give hero and are refused, since their sections
    // would have the same symbol and the same file name.
    std::vector<std::string> stems;
    for (size_t i = 0; i < images.size(); ++i) {
      const std::string stem = makeIdentifier(fileStem(images[i]));
      for (size_t j = 0; j < stems.size(); ++j) {
        if (stems[j] == stem) {
          commandFailed(kCommand, images[j] + " and " + images[i] + " would both name their " +
                                      std::string(what) + " " + name + "_" + stem + "_" +
                                      std::string(what));
        }
      }
      stems.push_back(stem);
    }
    return stems;
  }

  /// --shared-palette: the one palette and its counts under NAME, then each
  /// picture's sections and counts under NAME_<stem> (NAME_<STEM>_WIDTH, ...).
  /// NAME_PICTURES tells a reader how many there are.
  Asset makeSharedPaletteAsset(const GfxSettings& settings, const OptionOrigins& origins,
                               const GraphicsOutput& out, const std::string& base,
                               std::vector<std::string>& summary) const {
    Asset asset;
    asset.name = assetName(settings.out, base);
    asset.source = std::filesystem::path(images.front()).filename().string();
    asset.tool = "tarn gfx";
    const GraphicsMode mode = settings.graphics.mode;
    const GraphicsOptions& given = settings.graphics;
    // Worked out before anything is compressed, so a clash of names fails early. The word passed
    // only serves the message, which names the section that would clash in this mode.
    const std::vector<std::string> stems =
        imageStems(asset.name, mode == GraphicsMode::bitmap ? "bitmap"
                               : mode == GraphicsMode::map  ? "map"
                                                            : "tiles");
    if (!out.palette.empty())
      asset.sections.push_back(
          section(settings, origins, Section::palette, out.palette, asset.name, "", summary));
    // As in makeAsset, this assignment replaces the list, so the other counts have to be pushed
    // after it.
    asset.counts = {{"PICTURES", static_cast<uint32_t>(out.pictures.size())},
                    {"BPP", out.bpp},
                    {"PALETTE_COUNT", out.paletteCount}};
    // One picture with banks is enough: PALETTE_BANKS and BANK_BASE describe the palette all
    // pictures share, so they are written once under NAME and not for each stem.
    const bool banked = std::any_of(out.pictures.begin(), out.pictures.end(),
                                    [](const GraphicsOutput& p) { return !p.unitBanks.empty(); });
    if (banked || mode == GraphicsMode::map) {
      asset.counts.push_back({"PALETTE_BANKS", out.paletteBanks});
      asset.counts.push_back({"BANK_BASE", given.bankBase});
    }
    if (mode == GraphicsMode::sprite) {
      asset.counts.push_back({"METATILE_WIDTH", given.metatileWidth});
      asset.counts.push_back({"METATILE_HEIGHT", given.metatileHeight});
    }
    if (mode == GraphicsMode::map) {
      asset.counts.push_back({"TILE_BASE", given.tileBase});
      asset.texts.push_back({"MAP_LAYOUT", std::string(mapLayoutName(given.layout))});
    }
    for (size_t i = 0; i < out.pictures.size(); ++i) {
      const GraphicsOutput& picture = out.pictures[i];
      const std::string& stem = stems[i];
      const std::string upper = upperCase(stem) + "_";
      // Made anew for each picture because it captures that picture's stem, which puts the section
      // under NAME_<stem>.
      const auto add = [&](Section which, const std::vector<uint8_t>& bytes) {
        asset.sections.push_back(
            section(settings, origins, which, bytes, asset.name, stem, summary));
      };
      if (mode == GraphicsMode::bitmap) {
        add(Section::bitmap, picture.bitmap);
      } else {
        add(Section::tiles, picture.tiles);
      }
      // Each picture brings its own map here, so the first one is taken; front() requires that the
      // conversion made one for every picture in map mode.
      if (mode == GraphicsMode::map) add(Section::map, picture.maps.front().bytes);
      asset.counts.push_back({upper + "WIDTH", picture.width});
      asset.counts.push_back({upper + "HEIGHT", picture.height});
      if (mode != GraphicsMode::bitmap) {
        asset.counts.push_back({upper + "TILE_COUNT", picture.tileCount});
        asset.counts.push_back({upper + "SPRITE_TILES", picture.spriteTiles});
      }
      if (mode == GraphicsMode::map) {
        asset.counts.push_back({upper + "MAP_WIDTH", picture.maps.front().width});
        asset.counts.push_back({upper + "MAP_HEIGHT", picture.maps.front().height});
      }
      // Adds nothing for a picture without banks. Pictures in one call may differ here, one
      // getting a single BANK count and another a whole table.
      addPictureBanks(picture, stem, asset);
    }
    return asset;
  }
};

}  // namespace

void addGfxCommand(CLI::App& app) {
  CLI::App* command = app.add_subcommand("gfx", "images to tiles, sprites, bitmaps or maps");
  // Shared with the callback below, whose copy keeps the command alive after this function
  // returns. CLI11 writes the images and option values into it during the parse, which happens
  // later.
  auto state = std::make_shared<GfxCommand>();
  registerOptions<GfxSettings>(*command, kOptions, state->options);
  // Required unless --write-config is given, which run() checks.
  command->add_option("IMAGE", state->images, "PNG, BMP or Aseprite image(s)");
  // CLI11 calls this once the subcommand has been parsed, so run finds its values filled in. The
  // exception of a failed command passes out through the parse to main, which turns it into the
  // exit status.
  command->callback([state] { state->run(); });
}

}  // namespace tarn
