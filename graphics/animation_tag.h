#pragma once
// A named run of frames in an animation, as both the Aseprite reader and the
// sheet data reader give it: the frames a game plays for "walk" or "attack".

#include <cstdint>
#include <string>

namespace tarn {

/// How a tag's frames are played; the values are those the header tables give.
enum class AnimationDirection : uint8_t {
  forward = 0,
  reverse = 1,
  pingPong = 2,
  pingPongReverse = 3
};

struct AnimationTag {
  std::string name;
  uint32_t from = 0;  ///< first frame, counted from 0
  uint32_t to = 0;    ///< last frame, included; from <= to
  AnimationDirection direction = AnimationDirection::forward;
  uint32_t repeat = 0;  ///< times the tag plays; 0 forever
  friend bool operator==(const AnimationTag&, const AnimationTag&) = default;
};

}  // namespace tarn
