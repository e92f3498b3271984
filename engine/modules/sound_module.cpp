#include "engine/modules/sound_module.h"

#include <chrono>
#include <fstream>
#include <thread>

#include "engine/engine.h"
#include "engine/modules/configuration_module.h"
#include "engine/modules/resources_module.h"
#include "engine/modules/scripts_module.h"
#include "resources/name_resolution.h"
#include "sound/wav_writer.h"
#include "vm/system/engine_system_variables.h"

namespace kivra::engine {
namespace {
constexpr int output_rate = 44100;
constexpr std::uint32_t watchdog_ms = 30000;
}  // namespace

SoundModule::SoundModule(Engine& engine, ResourcesModule& resources, ConfigurationModule& configuration,
                         ScriptsModule& scripts)
    : engine_(engine), resources_(resources), configuration_(configuration), scripts_(scripts) {}

SoundModule::~SoundModule() { stop(); }

void SoundModule::bind(ModuleBinder& b) {
  b.startup(StartupStepId::create_sound_tree, [this] {
    create_system();
    return true;
  });
  b.startup(StartupStepId::start_sound_system, [this] { return start(); });
  b.shutdown(ShutdownStepId::stop_sound_thread, [this] { stop(); });
  b.commands([this](vm::Vm& vm) {
    create_system();
    sound::install_sound_commands(vm, *context_);
  });
}

void SoundModule::create_system() {
  if (system_) return;
  mixer_ = std::make_unique<sound::Mixer>(output_rate);
  sound::SoundHooks hooks;
  platform::Platform& p = engine_.platform();
  hooks.now_ms = [&p] { return p.clock->now_ms(); };
  hooks.system_paused = [this] { return scripts_.vm().paused(); };
  hooks.advance_device = [&p](std::uint32_t now) {
    if (p.audio) p.audio->advance_to(now);
  };
  hooks.log = [this](const std::string& line) { engine_.diagnostics() << "kivra: " << line << "\n"; };
  system_ = std::make_unique<sound::SoundSystem>(*mixer_, hooks);
  context_ = std::make_unique<sound::SoundContext>(*system_);
  context_->sound_on = [this] { return sound_on_.load(); };
  context_->read_file = [this](std::string_view name) { return read_file(name); };
  context_->log = hooks.log;
  context_->base_path = [this]() -> std::string_view {
    auto* sys = scripts_.system_variables();
    return sys ? std::string_view(sys->sound_base_path()) : std::string_view("S0");
  };
}

sound::SoundFile SoundModule::read_file(std::string_view name) {
  sound::SoundFile f;
  Loader& loader = resources_.loader();
  LoadRecord record;
  f.found = loader.resolve_with_fallback(record, f.name, name, kSoundClass);
  if (f.found != 0) {
    if (f.found < 0) f.found = 1;  // a refused name is a file that is not there
    return f;
  }
  if (loader.load(record, f.name, false, false) < 0) {
    f.found = 1;
    return f;
  }
  f.bytes = std::move(record.data);
  return f;
}

bool SoundModule::open_device() {
  if (configuration_.configuration().game.sound_mode == 0) return false;
  platform::AudioDevice* device = engine_.platform().audio.get();
  if (!device) return false;
  recording_ = !engine_.options().audio_out.empty();
  return device->open({output_rate, 2, 1024}, [this](std::int16_t* samples, std::size_t frames) {
    mixer_->mix(samples, frames);
    if (recording_) {
      std::lock_guard g(recording_lock_);
      recorded_.insert(recorded_.end(), samples, samples + frames * 2);
    }
  });
}

bool SoundModule::start() {
  create_system();
  system_->start([this] { return open_device(); });
  // The device is opened on the sound thread; a device that never answers
  // ends the start-up instead of hanging it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(watchdog_ms);
  while (!system_->started()) {
    if (std::chrono::steady_clock::now() > deadline) {
      engine_.diagnostics() << "  Prg.08-03b TimeOut.\n";
      engine_.show_message_utf8("", "DirectSoundの初期化でフリーズを検出しました。\r\n強制的に終了します。");
      system_->abandon();
      stopped_ = true;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const int mode = configuration_.configuration().game.sound_mode;
  sound_on_ = system_->sound_on();
  if (mode != 0 && !sound_on_) {
    // The one message of a machine without sound; the game runs silent.
    engine_.show_message_utf8("サウンド初期化エラー",
                              mode == 2 ? "利用可能なサウンドドライバが存在しませんでした。起動にはサウンド機能が正常に動作している必要があります。"
                                        : "サウンド機能が無効になっています。アプリケーション終了までサウンドは出力されません。");
  }
  if (auto* sys = scripts_.system_variables()) sys->info().sound_in_use = sound_on_;
  return true;
}

void SoundModule::stop() {
  if (stopped_ || !system_) return;
  stopped_ = true;
  // The thread passes on the wall clock; its last pass, before it stops
  // the sounds, brings a device that mixes on the engine clock up to the
  // run's end, so a recording of a run on the simulated clock covers the
  // whole run, sounds included.
  system_->stop();
  const std::string& out = engine_.options().audio_out;
  if (platform::AudioDevice* device = engine_.platform().audio.get()) device->close();
  if (out.empty()) return;
  std::vector<std::uint8_t> wav;
  {
    std::lock_guard g(recording_lock_);
    wav = sound::pcm16_wav(recorded_, 2, output_rate);
  }
  std::ofstream f(out, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
  if (!f) engine_.diagnostics() << "kivra: could not write the sound recording " << out << "\n";
}

}  // namespace kivra::engine
