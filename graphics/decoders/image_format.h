#pragma once
// The format codes that the loader derives from a file name's ending and
// hands to the image decoders. The numbers are fixed: they travel in load
// records and select the decoder.
#include <cstdint>

namespace kivra::decoders {

enum class ImageFormat : std::int32_t {
  none = 0,
  bmp = 1,
  png = 2,
  jpeg = 3,
  gif = 4,
  wav = 5,   // sound, never an image
  ogg = 6,   // sound, never an image
  psd = 7,   // refused
  kcg = 8,
  psb = 9,   // E-mote motion data: only the 2 x 2 stand-in image is decoded here
  webp = 10,
};

}  // namespace kivra::decoders
