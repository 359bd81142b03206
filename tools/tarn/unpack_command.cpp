/*
 * Turns the unpack command line into an UnpackRequest, lets runUnpack do the decoding, then writes
 * the files it returns and prints its report. CLI11 fills a shared UnpackOptions and checks
 * numbers and layout names during the parse; run() follows as the callback. Errors found there go
 * through fail(), which prints and throws, so no later step happens. Files are written before the
 * report is printed, so a failed write leaves no report.
 */
#include "tools/tarn/unpack_command.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>

#include "format/map_layouts.h"
#include "output/atomic_file.h"
#include "readback/unpack_run.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;

// Empty strings and -1 mean that an option was not given; run() then leaves the request's own
// default in place.
struct UnpackOptions {
  std::string header;
  std::string output;
  bool verify = false;
  bool chain = false;
  bool verbose = false;
  std::string metatile;
  std::string layout;
  // Outside the range the option's check accepts, so a given 0 can be told from no option at all.
  int64_t tileBase = -1;
  int64_t bankBase = -1;
  uint64_t previewLimit = kDefaultPreviewPixels;
};

// Always throws, so callers need no return after it. The exception carries status 1 up through the
// parse to main.
[[noreturn]] void fail(const std::string& message) {
  std::cerr << "tarn unpack: " << message << '\n';
  throw CLI::RuntimeError(1);
}

// All files or none, each through a temporary file beside it.
void writeAll(const std::vector<UnpackFile>& files) {
  // The whole set is collected first, since the all-or-nothing write needs every file in one call.
  std::vector<OutputFile> out;
  for (const UnpackFile& file : files) {
    out.push_back({file.path, std::string(file.bytes.begin(), file.bytes.end())});
  }
  const WriteResult written = writeFilesAtomically(out);
  if (!written.ok) fail(written.reason);
}

// "WxH" in tiles, each side 1 to 64.
void readMetatile(const std::string& text, RenderSettings& render) {
  unsigned w = 0, h = 0;
  char x = 0, extra = 0;
  // Exactly three conversions must succeed: "2x2" gives 3, "2x" gives 2, and "2x2a" gives 4
  // because `extra` catches the trailing character. A negative side wraps to a huge unsigned
  // number and fails the limit of 64.
  if (std::sscanf(text.c_str(), "%u%c%u%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X') ||
      w == 0 || h == 0 || w > 64 || h > 64) {
    fail("--metatile takes WxH in tiles, e.g. 2x2, not " + text);
  }
  render.metatileWidth = w;
  render.metatileHeight = h;
}

// A check of a decimal number from `low` to `high` that adds nothing to the
// help line.
std::function<std::string(const std::string&)> inRange(uint64_t low, uint64_t high) {
  // Follows CLI11's convention that an empty string accepts the value and any other is the error
  // message. from_chars takes no sign or leading space, and the end test refuses "12a". With 0 and
  // 15, "16" yields "a number from 0 to 15, not 16". The bounds are captured by value because the
  // check outlives this call.
  return [low, high](const std::string& text) {
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
      return "a number from " + std::to_string(low) + " to " + std::to_string(high) + ", not " +
             text;
    }
    return std::string();
  };
}

void run(const UnpackOptions& options) {
  // Checked here rather than by the parser, so the message reads as gfx's and pack's.
  if (options.header.empty()) fail("HEADER is required");
  UnpackRequest request;
  request.header = options.header;
  if (request.header.extension() != ".h") {
    // BASE.c, BASE.s or BASE itself: the header beside it describes them.
    fs::path beside = request.header;
    // Replaces the last extension or adds one: gfx/map.s and gfx/map both become gfx/map.h.
    beside.replace_extension(".h");
    request.header = beside;
  }
  request.output = options.output;
  // --verify wins when --chain is given as well.
  request.action = options.verify  ? UnpackAction::verify
                   : options.chain ? UnpackAction::chain
                                   : UnpackAction::write;
  request.verbose = options.verbose;
  if (!options.metatile.empty()) readMetatile(options.metatile, request.render);
  // The option's check has already refused unknown names during the parse, so the lookup finds a
  // layout here.
  if (!options.layout.empty()) request.render.layout = parseMapLayout(options.layout);
  if (options.tileBase >= 0) request.render.tileBase = static_cast<uint32_t>(options.tileBase);
  if (options.bankBase >= 0) request.render.bankBase = static_cast<uint32_t>(options.bankBase);
  // Copied unconditionally, as the option starts at the default limit and has no "not given"
  // value.
  request.render.maxPixels = options.previewLimit;

  UnpackResult result;
  try {
    result = runUnpack(request);
  } catch (const std::bad_alloc&) {
    // Replaces main's general message with one that names the subcommand.
    fail("out of memory");
  }
  if (!result.ok) fail(result.reason);
  writeAll(result.files);
  std::cout << result.report << std::flush;
}

}  // namespace

void addUnpackCommand(CLI::App& app) {
  // Shared with the callback, which keeps it alive: CLI11 writes through references to these
  // fields long after this function has returned.
  auto options = std::make_shared<UnpackOptions>();
  CLI::App* unpack =
      app.add_subcommand("unpack", "decode and check tarn's output; preview pictures");
  unpack->add_option("HEADER", options->header, "BASE.h, beside BASE.c, BASE.s or BASE.*.bin")
      ->type_name("");
  unpack
      ->add_option("-o,--output", options->output,
                   "preview (BASE.preview.png); pack: the decoded data")
      ->type_name("FILE");
  unpack->add_flag("-v,--verify", options->verify, "check every block strictly; write nothing");
  unpack->add_flag("-t,--chain", options->chain, "print each section's blocks; write nothing");
  unpack->add_flag("--verbose", options->verbose,
                   "also print an animation's frames, durations and tags");
  unpack->add_option("--metatile", options->metatile, "sprite shape in tiles, e.g. 2x2")
      ->type_name("WxH");
  // Help and error message both list the names from kMapLayouts, so a layout added to that table
  // shows up in each.
  unpack->add_option("--map-layout", options->layout, namesOf(kMapLayouts))
      ->type_name("LAYOUT")
      ->check([](const std::string& text) {
        return parseMapLayout(text) ? std::string()
                                    : "one of " + namesOf(kMapLayouts) + ", not " + text;
      });
  unpack->add_option("--tile-base", options->tileBase, "first tile's number in map entries")
      ->type_name("N")
      ->check(inRange(0, 1023));
  unpack->add_option("--bank-base", options->bankBase, "first bank's number in map entries")
      ->type_name("N")
      ->check(inRange(0, 15));
  unpack
      ->add_option("--preview-limit", options->previewLimit,
                   "most pixels of the previews (" + std::to_string(kDefaultPreviewPixels) + ")")
      ->type_name("N")
      ->check(inRange(1, uint64_t{1} << 32));
  unpack->callback([options] { run(*options); });
}

}  // namespace tarn
