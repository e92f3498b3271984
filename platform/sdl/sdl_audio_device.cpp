// The sound card through SDL2 audio: signed 16-bit at the asked rate and
// channels; SDL's audio thread calls the mixer.
#include <SDL.h>

#include <iostream>

#include "platform/audio_device.h"

namespace kivra::platform {
namespace {

class SdlAudioDevice final : public AudioDevice {
public:
  ~SdlAudioDevice() override { close(); }
  bool open(const AudioFormat& format, AudioFill fill) override {
    close();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    subsystem_ = true;
    fill_ = std::move(fill);
    SDL_AudioSpec want{}, have{};
    want.freq = format.rate;
    want.format = AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(format.channels);
    want.samples = static_cast<Uint16>(format.block_frames);
    want.callback = [](void* self, Uint8* stream, int bytes) {
      auto* d = static_cast<SdlAudioDevice*>(self);
      SDL_memset(stream, 0, static_cast<std::size_t>(bytes));
      const std::size_t frames = static_cast<std::size_t>(bytes) / (2 * static_cast<std::size_t>(d->format_.channels));
      if (d->fill_) d->fill_(reinterpret_cast<std::int16_t*>(stream), frames);
    };
    want.userdata = this;
    format_ = format;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
      close();
      return false;
    }
    format_.block_frames = have.samples;
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }
  void close() override {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    device_ = 0;
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_ = false;
  }
  bool is_open() const override { return device_ != 0; }
  void set_paused(bool paused) override {
    if (device_ != 0) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
  }
  AudioFormat format() const override { return format_; }

private:
  SDL_AudioDeviceID device_ = 0;
  bool subsystem_ = false;
  AudioFormat format_;
  AudioFill fill_;
};

}  // namespace

std::unique_ptr<AudioDevice> make_sdl_audio_device() { return std::make_unique<SdlAudioDevice>(); }

}  // namespace kivra::platform
