// Any bytes opened as a WAV sound: refused with a reason or played
// through a looping section without a fault.
#include <cstdint>

#include "fuzz/sound_stream_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return kivra::fuzz::fuzz_sound_stream(data, size, kivra::sound::open_wav_stream);
}
