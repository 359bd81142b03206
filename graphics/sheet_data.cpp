/*
 * Reads a sprite sheet's JSON description into frames, tags and sheet details, or into a refusal
 * with its reason. readSheetData bounds the text by size and nesting, parses it and hands the tree
 * to readDocument, which reads the frames before the metadata because tag ranges are checked
 * against the frame count. The member readers return empty text on success and a reason otherwise,
 * and their callers put the frame or tag being read in front of it. Exceptions from parsing and
 * allocation become refusals in readSheetData.
 */
#include "graphics/sheet_data.h"

#include <array>
#include <charconv>
#include <new>
#include <nlohmann/json.hpp>
#include <optional>

namespace tarn {
namespace {

// ordered_json keeps members in file order, which gives the hash form's
// frame order.
using Json = nlohmann::ordered_json;

// Exactly 64 levels pass and 65 are refused. The members read here go 4 deep: the root, "frames",
// one frame and its "frame" rectangle.
constexpr int kMaxDepth = 64;

struct DirectionName {
  std::string_view name;
  AnimationDirection direction;
};
// Spellings are compared exactly, case included. The refusal text in readTag lists the same names
// and must follow a change here.
constexpr std::array<DirectionName, 4> kDirections{
    {{"forward", AnimationDirection::forward},
     {"reverse", AnimationDirection::reverse},
     {"pingpong", AnimationDirection::pingPong},
     {"pingpong_reverse", AnimationDirection::pingPongReverse}}};

SheetDataResult refuse(std::string reason) {
  SheetDataResult result;
  result.reason = std::move(reason);
  return result;
}

// Deepest nesting of arrays and objects, counted outside strings; the
// parser's work and memory grow with it, so it is bounded before parsing.
int nestingDepth(std::string_view text) {
  int depth = 0;
  int deepest = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        // Skips the character after a backslash: an escaped quote does not end the string, while a
        // quote after an escaped backslash does.
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ']' || c == '}') {
      // A surplus closer can take the count below zero and understate what follows, but the parser
      // stops with an error at that closer and reads nothing beyond it.
      --depth;
    }
  }
  return deepest;
}

// A whole number in [min, max] (as a JSON number), or nothing.
std::optional<uint32_t> wholeNumber(const Json& value, uint32_t min, uint32_t max) {
  if (!value.is_number_integer()) return std::nullopt;
  // The parser stores non-negative integers as unsigned and negative ones as signed, so each is
  // compared in its own 64-bit type before narrowing: -1 is refused and cannot turn into
  // 4294967295. 3.0 counts as floating point and is refused above.
  if (value.is_number_unsigned()) {
    const auto n = value.get<uint64_t>();
    if (n < min || n > max) return std::nullopt;
    return static_cast<uint32_t>(n);
  }
  const auto n = value.get<int64_t>();
  if (n < int64_t{min} || n > int64_t{max}) return std::nullopt;
  return static_cast<uint32_t>(n);
}

// Reads member `key` of `object` as a whole number in [min, max] into `out`.
// Empty text, or the reason; an absent member is an error only if `required`.
std::string readNumber(const Json& object, std::string_view key, uint32_t min, uint32_t max,
                       bool required, uint32_t& out) {
  const auto found = object.find(key);
  // `out` is written only on success, so an absent optional member leaves the caller's default: a
  // frame without "duration" keeps 100.
  if (found == object.end()) {
    return required ? "has no \"" + std::string(key) + "\"" : std::string{};
  }
  const std::optional<uint32_t> n = wholeNumber(*found, min, max);
  if (!n) {
    return "\"" + std::string(key) + "\" is not a whole number from " + std::to_string(min) +
           " to " + std::to_string(max);
  }
  out = *n;
  return {};
}

std::string readFrame(const Json& entry, SheetFrame& frame) {
  if (!entry.is_object()) return "not an object";
  const auto rect = entry.find("frame");
  if (rect == entry.end() || !rect->is_object()) return "no \"frame\" object";
  // With both values at most 2147483647, x + width is at most 4294967294 and still fits 32 bits.
  constexpr uint32_t kMax = 0x7FFFFFFF;
  struct Field {
    std::string_view key;
    uint32_t min;
    uint32_t SheetFrame::*field;
  };
  // The table order decides which fault is named when several members are bad. Positions may be 0,
  // sizes must be at least 1.
  const Field fields[] = {{"x", 0, &SheetFrame::x},
                          {"y", 0, &SheetFrame::y},
                          {"w", 1, &SheetFrame::width},
                          {"h", 1, &SheetFrame::height}};
  for (const Field& f : fields) {
    if (std::string reason = readNumber(*rect, f.key, f.min, kMax, true, frame.*f.field);
        !reason.empty()) {
      return "\"frame\" " + reason;
    }
  }
  return readNumber(entry, "duration", 0, 0xFFFF, false, frame.durationMs);
}

std::string readFrames(const Json& frames, SheetData& data) {
  const bool hash = frames.is_object();
  if (!hash && !frames.is_array()) return "\"frames\" is neither an array nor an object";
  size_t i = 0;
  // One loop serves both forms. key() is valid only on an object's iterator, hence the test on
  // `hash`; i counts from 0 and serves the refusal text.
  for (auto it = frames.begin(); it != frames.end(); ++it, ++i) {
    SheetFrame frame;
    if (hash) frame.name = it.key();
    if (std::string reason = readFrame(it.value(), frame); !reason.empty()) {
      const std::string label = hash ? " (\"" + frame.name + "\")" : std::string{};
      return "frame " + std::to_string(i) + label + ": " + reason;
    }
    data.frames.push_back(std::move(frame));
  }
  // readTag subtracts 1 from the frame count, which would wrap if an empty sheet got past this
  // point.
  if (data.frames.empty()) return "\"frames\" is empty";
  return {};
}

std::string readRepeat(const Json& tag, uint32_t& repeat) {
  const auto found = tag.find("repeat");
  if (found == tag.end() || !found->is_string()) {
    return readNumber(tag, "repeat", 0, 0xFFFF, false, repeat);
  }
  const std::string& text = found->get_ref<const std::string&>();
  const char* end = text.data() + text.size();
  // from_chars accepts no leading space or plus sign and stops at the first character that is no
  // digit, so "3x" fails because stop is not the end. "70000" parses in full and fails the last
  // test.
  const auto [stop, error] = std::from_chars(text.data(), end, repeat);
  if (text.empty() || error != std::errc{} || stop != end || repeat > 0xFFFF) {
    return "\"repeat\" is not a whole number from 0 to 65535";
  }
  return {};
}

std::string readTag(const Json& entry, size_t frameCount, AnimationTag& tag) {
  if (!entry.is_object()) return "not an object";
  const auto name = entry.find("name");
  if (name == entry.end() || !name->is_string()) return "no \"name\" text";
  // Set before the later checks, so that readMeta can name the tag when one of them fails.
  tag.name = name->get<std::string>();
  // The range is inclusive: with 4 frames, "from" and "to" may each be 0 to 3.
  const uint32_t last = static_cast<uint32_t>(frameCount - 1);
  for (const auto& [key, field] : {std::pair{"from", &tag.from}, std::pair{"to", &tag.to}}) {
    if (std::string reason = readNumber(entry, key, 0, last, true, *field); !reason.empty()) {
      return reason + " (the sheet has " + std::to_string(frameCount) + " frames)";
    }
  }
  if (tag.from > tag.to) return "\"from\" is after \"to\"";
  if (const auto direction = entry.find("direction"); direction != entry.end()) {
    // A direction that is not text matches no entry and gets the same refusal as an unknown name;
    // an absent one leaves the tag's default.
    const auto known = std::find_if(kDirections.begin(), kDirections.end(), [&](const auto& d) {
      return direction->is_string() && direction->get_ref<const std::string&>() == d.name;
    });
    if (known == kDirections.end()) {
      return "\"direction\" is none of forward, reverse, pingpong and pingpong_reverse";
    }
    tag.direction = known->direction;
  }
  return readRepeat(entry, tag.repeat);
}

std::string readMeta(const Json& meta, SheetData& data) {
  if (!meta.is_object()) return "\"meta\" is not an object";
  if (const auto image = meta.find("image"); image != meta.end()) {
    if (!image->is_string()) return "\"meta\" \"image\" is not text";
    data.image = image->get<std::string>();
  }
  if (const auto size = meta.find("size"); size != meta.end()) {
    if (!size->is_object()) return "\"meta\" \"size\" is not an object";
    for (const auto& [key, field] : {std::pair{"w", &data.width}, std::pair{"h", &data.height}}) {
      if (std::string reason = readNumber(*size, key, 0, 0x7FFFFFFF, false, *field);
          !reason.empty()) {
        return "\"meta\" \"size\" " + reason;
      }
    }
  }
  const auto tags = meta.find("frameTags");
  if (tags == meta.end()) return {};
  if (!tags->is_array()) return "\"meta\" \"frameTags\" is not an array";
  for (size_t t = 0; t < tags->size(); ++t) {
    AnimationTag tag;
    if (std::string reason = readTag((*tags)[t], data.frames.size(), tag); !reason.empty()) {
      // The name is still empty when the entry had no usable one; the tag number, counted from 0,
      // then identifies it alone.
      const std::string label = tag.name.empty() ? std::string{} : " (\"" + tag.name + "\")";
      return "tag " + std::to_string(t) + label + ": " + reason;
    }
    data.tags.push_back(std::move(tag));
  }
  return {};
}

SheetDataResult readDocument(const Json& root) {
  if (!root.is_object()) return refuse("the sheet data is not a JSON object");
  const auto frames = root.find("frames");
  if (frames == root.end()) return refuse("the sheet data has no \"frames\"");
  SheetDataResult result;
  if (std::string reason = readFrames(*frames, result.data); !reason.empty()) {
    // refuse starts a new result, so the frames gathered before the fault are not handed out with
    // it.
    return refuse(reason);
  }
  if (const auto meta = root.find("meta"); meta != root.end()) {
    if (std::string reason = readMeta(*meta, result.data); !reason.empty()) {
      return refuse(reason);
    }
  }
  result.ok = true;
  return result;
}

}  // namespace

SheetDataResult readSheetData(std::string_view text) {
  // Tested before the nesting scan, so that neither the scan nor the parser runs over oversized
  // text.
  if (text.size() > kMaxSheetDataBytes) {
    return refuse("the sheet data is " + std::to_string(text.size()) + " bytes, over the " +
                  std::to_string(kMaxSheetDataBytes) + " read");
  }
  if (nestingDepth(text) > kMaxDepth) {
    return refuse("the sheet data nests deeper than " + std::to_string(kMaxDepth) + " levels");
  }
  // parse_error derives from Json::exception, so its handler has to come first; otherwise the
  // general message would replace the byte position.
  try {
    return readDocument(Json::parse(text));
  } catch (const Json::parse_error& error) {
    return refuse("the sheet data is not valid JSON (at byte " + std::to_string(error.byte) + ")");
  } catch (const Json::exception&) {
    return refuse("the sheet data has a value of an unexpected type");
  } catch (const std::bad_alloc&) {
    return refuse("out of memory while reading the sheet data");
  }
}

}  // namespace tarn
