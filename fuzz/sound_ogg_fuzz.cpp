// Any bytes opened as a Ogg Vorbis sound: refused with a reason or played
// through a looping section without a fault.
#include <cstdint>

#include "fuzz/sound_stream_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return kivra::fuzz::fuzz_sound_stream(data, size, [](auto file) { return kivra::sound::open_ogg_stream(file); });
}
