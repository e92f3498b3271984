#pragma once
// Sound: the sound tree with its base "S0", the mixer, the sound thread
// with its command queue, the output device (the sound card, or in
// headless runs a device that mixes on the engine clock), the sound
// commands and the sound system variable; --audio-out keeps what the
// mixer produced and writes it as a WAV file at shutdown.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "base/module.h"
#include "sound/mixer.h"
#include "sound/sound_commands.h"
#include "sound/sound_system.h"

namespace kivra::engine {

class Engine;
class ConfigurationModule;
class ResourcesModule;
class ScriptsModule;

class SoundModule : public Module {
public:
  SoundModule(Engine& engine, ResourcesModule& resources, ConfigurationModule& configuration, ScriptsModule& scripts);
  ~SoundModule() override;
  const char* name() const override { return "sound"; }
  void bind(ModuleBinder& binder) override;

  // Valid from the step that creates the sound tree (or the commands' install).
  sound::SoundSystem& system() { return *system_; }
  bool sound_on() const { return sound_on_.load(); }

private:
  void create_system();
  bool start();
  void stop();
  bool open_device();
  sound::SoundFile read_file(std::string_view name);

  Engine& engine_;
  ResourcesModule& resources_;
  ConfigurationModule& configuration_;
  ScriptsModule& scripts_;
  std::unique_ptr<sound::Mixer> mixer_;
  std::unique_ptr<sound::SoundSystem> system_;
  std::unique_ptr<sound::SoundContext> context_;
  std::atomic<bool> sound_on_{false};
  bool stopped_ = false;
  std::mutex recording_lock_;
  bool recording_ = false;
  std::vector<std::int16_t> recorded_;
};

}  // namespace kivra::engine
