/*
 * Derives a run's output path and array names by cutting a path at its last '.' and appending
 * suffixes, and reads array names back. deriveOutputNames appends the image kind, the raw header
 * mark and the stages in that order, so readNameRecord has to strip them from the end in reverse.
 * A change to the order on one side needs the same change on the other.
 */
#include "frontend/output_names.h"

#include "format/stages.h"

namespace tarn {

namespace {

void removeThroughLast(std::string& text, char separator) {
  const size_t at = text.rfind(separator);
  if (at != std::string::npos) text.erase(0, at + 1);
}

bool endsWith(std::string_view text, std::string_view suffix) {
  // The size test comes first because the subtraction would wrap for a shorter text.
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// True when the last '.' of `path` is followed by a directory separator.
bool lastDotInDirectory(std::string_view path) {
  const size_t dot = path.rfind('.');
  // Without the npos test, dot + 1 would wrap to 0 and a dotless path with a separator would
  // match.
  return dot != std::string_view::npos &&
         path.find_first_of("/\\", dot + 1) != std::string_view::npos;
}

}  // namespace

NamesResult deriveOutputNames(const NameRequest& request) {
  NamesResult result;
  OutputNames& names = result.names;
  names.inputPath = request.inputPath;
  if (!request.outputNameGiven && request.writesOutput && lastDotInDirectory(request.inputPath)) {
    return result;
  }

  names.outputPath = request.outputNameGiven ? request.outputArgument : request.inputPath;
  names.symbolName = names.outputPath;
  const size_t dot = names.symbolName.rfind('.');
  if (dot != std::string::npos) names.symbolName.erase(dot);
  // Copied before the directories are removed, so the output stays beside the input: with
  // shortSymbol, "dir/a.bmp" gives the path stem "dir/a" and the symbol "a".
  if (!request.outputNameGiven) names.outputPath = names.symbolName;
  if (request.shortSymbol) {
    removeThroughLast(names.symbolName, '/');
    removeThroughLast(names.symbolName, '\\');
  }
  names.baseSymbol = names.symbolName;
  if (request.imageKind) names.paletteSymbol = names.baseSymbol + std::string(kPaletteSuffix);

  if (request.imageKind) names.symbolName += imageKindSuffix(*request.imageKind);
  if (request.rawHeaderSuffix) names.symbolName += kRawHeaderSuffix;
  for (const char letter : request.stages) {
    const StageInfo* stage = stageByLetter(letter);
    if (stage == nullptr) continue;
    names.symbolName += stage->suffix;
    if (!request.outputNameGiven) names.outputPath += stage->suffix;
  }
  if (!request.outputNameGiven) names.outputPath += request.extension;
  result.ok = true;
  return result;
}

bool isPaletteName(std::string_view name) {
  return endsWith(name, kPaletteSuffix);
}

NameRecord readNameRecord(std::string_view name) {
  NameRecord record;
  // Each match restarts the table on the shortened name; a full pass without a match ends the
  // loop.
  for (bool found = true; found;) {
    found = false;
    for (const StageInfo& stage : kStages) {
      if (endsWith(name, stage.suffix)) {
        record.stages += stage.letter;
        name.remove_suffix(stage.suffix.size());
        found = true;
        break;
      }
    }
  }
  if (endsWith(name, kRawHeaderSuffix)) {
    record.rawHeader = true;
    name.remove_suffix(kRawHeaderSuffix.size());
  }
  for (const ImageKindInfo& kind : kImageKinds) {
    if (endsWith(name, kind.suffix)) {
      record.layout = kind.layout;
      break;
    }
  }
  return record;
}

}  // namespace tarn
