/*
 * Packs one data file into a one-section asset. CLI11 stores the file name and options in a
 * PackCommand shared with the callback, and run() does the work once the command line is parsed.
 * It gathers the settings, refuses an oversized input, reads, compresses, names and writes, in
 * that order, so nothing is written before compression has succeeded. The option table drives both
 * registration and settings, each row naming the function that applies its value to PackSettings.
 */
#include "tools/tarn/pack_command.h"

#include <array>
#include <filesystem>
#include <memory>

#include "format/block_format.h"
#include "output/asset_names.h"
#include "tools/tarn/asset_output.h"
#include "tools/tarn/asset_summary.h"
#include "tools/tarn/command_options.h"

namespace tarn {
namespace {

constexpr std::string_view kCommand = "pack";
// The compatible tools read no file above 1 GiB either.
constexpr uint64_t kMaxPlainInput = uint64_t{1} << 30;

struct PackSettings {
  OutputSettings out;
  // A chain of one lz77 stage unless -z says otherwise; the help text of --compress states the
  // same default, so change both together.
  Compression compression{false, {PackStage::lz77}};
  bool vram = false;
  bool verbose = false;
};

// Passes on the string parseCompression returns, where the two functions below cannot fail and
// return an empty one.
std::string applyCompress(PackSettings& s, std::string_view v) {
  return parseCompression(v, s.compression);
}
// Assigns rather than only setting, so a later value other than "true" turns an earlier "true" off
// again.
std::string applyVram(PackSettings& s, std::string_view v) {
  s.vram = v == "true";
  return {};
}
std::string applyVerbose(PackSettings& s, std::string_view v) {
  s.verbose = v == "true";
  return {};
}

using Row = OptionRow<PackSettings>;
// The length is explicit: a twelfth row needs it raised, and a removed row needs it lowered, or an
// empty row with a null function stays at the end. Rows with applyNothing change no field of
// PackSettings.
constexpr std::array<Row, 11> kOptions{{
    {"-o,--output", "output", "BASE", "path without extension (default: FILE's name)",
     &applyBase<PackSettings>},
    {"-n,--name", "name", "NAME", "symbol name (default: BASE's file name)",
     &applyName<PackSettings>},
    {"-f,--format", "format", "c|asm|bin", "BASE.c, BASE.s or BASE.bin; and BASE.h",
     &applyFormat<PackSettings>},
    {"--no-header", "no-header", "", "leave BASE.h out", &applyNoHeader<PackSettings>},
    {"-z,--compress", "compress", "KIND",
     "none lz77 lz77-vram rle huff4 huff8 diff8 diff16,\n"
     "chains (diff16,lz77: first runs first), auto;\n"
     "default lz77",
     &applyCompress},
    {"--parse", "parse", "greedy|optimal", "LZ77 parse (default optimal)",
     &applyParse<PackSettings>},
    {"--vram", "vram", "", "decoded into video memory: a first lz77 is written\nas lz77-vram",
     &applyVram},
    {"--config", "config", "FILE",
     "options file; repeatable, a later one wins;\n"
     "FILE.tarn wins over them, the command line\n"
     "over all",
     &applyNothing<PackSettings>},
    {"--no-options-file", "no-options-file", "", "do not read FILE.tarn",
     &applyNothing<PackSettings>},
    {"--write-config", "write-config", "FILE",
     "write the other options to FILE as an options\n"
     "file and pack nothing (no data FILE)",
     &applyNothing<PackSettings>},
    {"--verbose", "verbose", "", "one line on standard output: chain and sizes", &applyVerbose},
}};

// The rows above whose value placeholder is empty; a new option without a value belongs here too.
constexpr std::array<std::string_view, 4> kFlags{"no-header", "vram", "no-options-file", "verbose"};
constexpr std::string_view kCompressOption[] = {"compress"};

struct PackCommand {
  RegisteredOptions options;
  std::string input;

  void run() const {
    // When this returns true the run ends before any data is read. The last argument tells it
    // whether a data FILE was given, which does not go with --write-config.
    if (writeConfigIfAsked<PackSettings>(kCommand, kOptions, kFlags, options, "FILE",
                                         !input.empty())) {
      return;
    }
    PackSettings settings;
    const OptionOrigins origins =
        gatherSettings<PackSettings>(kCommand, kOptions, kFlags, options, input, settings);

    // A stage cannot state 2^24 bytes or more in its header word: refuse
    // before reading. auto may still store such a file plain.
    const bool staged = !settings.compression.stages.empty();
    // With an error code file_size does not throw but returns the largest uintmax_t, so `ec` must
    // be tested before the size. A file that cannot be measured goes on to readWholeFile, which
    // reports its own failure.
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(input, ec);
    if (!ec && staged && size > kMaxHeaderSize) {
      commandFailed(kCommand, origins.prefix(kCompressOption) + input + " holds " +
                                  std::to_string(size) + " bytes; a block header states at most " +
                                  std::to_string(kMaxHeaderSize) + " (only -z none takes more)");
    }
    std::vector<uint8_t> data;
    if (std::string failure = readWholeFile(input, kMaxPlainInput, data); !failure.empty()) {
      commandFailed(kCommand, failure);
    }
    Compressed compressed = compress(data, settings.compression, settings.out.parse, settings.vram);
    if (!compressed.ok) {
      commandFailed(kCommand, input + ": " + origins.prefix(kCompressOption) + compressed.reason);
    }

    const std::string base = outputBase(settings.out, input);
    Asset asset;
    asset.name = assetName(settings.out, base);
    // Only the last path component is recorded: gfx/a.bin becomes a.bin.
    asset.source = std::filesystem::path(input).filename().string();
    asset.tool = "tarn pack";
    // The packed bytes are moved out here, so `compressed.bytes` must not be read afterwards;
    // `candidates` is still intact for the summary. The plain size comes from `data`, and the 2^30
    // limit on reading fits its 32 bits.
    asset.sections.push_back({makeSymbol(asset.name), upperCase(asset.name) + "_DATA", ".bin",
                              std::move(compressed.bytes), static_cast<uint32_t>(data.size()),
                              compressed.format, compressed.chain, compressed.stageCount,
                              compressed.scratchSize, settings.vram ? "vram" : "wram"});
    writeAsset(kCommand, asset, settings.out, base, input);
    if (settings.verbose) {
      // A named string, because the span handed to printSummary only points at it.
      const std::string line =
          sectionSummary("data", asset.sections.front(), compressed.candidates);
      printSummary(kCommand, input, std::span(&line, 1));
    }
  }
};

}  // namespace

void addPackCommand(CLI::App& app) {
  CLI::App* command = app.add_subcommand("pack", "data file to a compressed array");
  // The callback's copy of this pointer keeps the state alive after the function returns, while
  // CLI11 still holds a reference to `input` for the parse.
  auto state = std::make_shared<PackCommand>();
  registerOptions<PackSettings>(*command, kOptions, state->options);
  // Required unless --write-config is given, which run() checks.
  command->add_option("FILE", state->input, "the data file");
  command->callback([state] { state->run(); });
}

}  // namespace tarn
