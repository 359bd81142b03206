#pragma once
// One frame of an Aseprite document as a picture of the canvas size.
//
// Layers taken: without names, every layer that is shown (visible, inside
// visible groups only) and not a reference layer; with names, every image
// layer whose name, or the name of a group around it, is listed, visible or
// not (reference layers never). Groups themselves draw nothing; their
// opacity and blend mode are not applied.
//
// Cels are drawn bottom up in the order of `layer + zIndex`, the lower
// z-index first where two meet; only the canvas is kept.
//
// RGBA and grayscale files give a true-colour picture (grayscale values
// become equal red, green and blue). Each cel pixel is drawn "over" what is
// below, with integers:
//   a   = round(alpha x cel opacity x layer opacity / 255^2)
//   n   = a x 255 + below alpha x (255 - a)          (out alpha x 255)
//   out alpha  = round(n / 255)
//   out colour = round((colour x a x 255 + below colour x below alpha x (255 - a)) / n)
// rounding halves up, and the colour from the exact n rather than the rounded
// alpha. A pixel of a = 0 changes nothing; a = 255 replaces what is below.
// Where nothing is drawn the pixel is (0, 0, 0, 0).
//
// Indexed files give an indexed picture that keeps the file's indices: a
// pixel of the transparent index is clear except in a background layer,
// every other pixel replaces what is below (opacities do not apply to
// indices). The transparent index then becomes index 0: it and 0 swap
// places in the indices and in the palette, and palette entry 0 gets alpha
// 0. The palette is the file's, cut to 256 entries and grown with opaque
// black so that the transparent index and every index a pixel uses have an
// entry.
//
// Refused, naming the layer: a taken layer with a blend mode other than
// normal, or a taken tilemap layer; a listed name no layer has; a frame
// number not below the frame count.

#include <cstdint>
#include <span>
#include <string>

#include "graphics/aseprite_reader.h"
#include "graphics/picture.h"

namespace tarn {

/// Frame `frame` (from 0) of `document`, from the layers `layers` names, or
/// from every shown layer when it is empty.
PictureResult compositeAsepriteFrame(const AsepriteDocument& document, uint32_t frame,
                                     std::span<const std::string> layers = {});

/// The name of blend mode `mode` as the reasons give it ("multiply"), or its
/// number for modes past the known ones.
std::string asepriteBlendModeName(uint16_t mode);

}  // namespace tarn
