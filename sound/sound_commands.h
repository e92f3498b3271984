#pragma once
// The sound commands of the script machine: the sound object command
// (slot 89: create, load, set and play, in a fixed order of steps), the
// sound delete command (90), the sound information command (91) and slot
// 88, which only evaluates its arguments. Files are read and opened here,
// on the script thread; the sound thread gets them ready to play.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "sound/sound_system.h"

namespace kivra::vm {
class Vm;
}

namespace kivra::sound {

inline constexpr int msg_not_a_sound = 100030;     // the command's name, the file name
inline constexpr int msg_group_with_file = 101292;
inline constexpr int msg_wrong_type = 101140;

struct SoundFile {
  int found = 1;  // 0 found, 1 not found, negative after a report
  std::string name;  // the name it was found under, with the extension added
  std::vector<std::uint8_t> bytes;
};

struct SoundContext {
  explicit SoundContext(SoundSystem& s) : system(s) {}
  SoundSystem& system;
  // False: every sound command returns after evaluating its arguments.
  std::function<bool()> sound_on;
  // Finds a script's file name in the sound class and reads it. Empty:
  // no file is ever found.
  std::function<SoundFile(std::string_view name)> read_file;
  // One debug-log line (a refused file). Empty: dropped.
  std::function<void(const std::string&)> log;
  // The sound base path scripts resolve against ("S0").
  std::function<std::string_view()> base_path;
};

int sound_object(vm::Vm& vm, SoundContext& ctx);
int sound_delete(vm::Vm& vm, SoundContext& ctx);
int sound_information(vm::Vm& vm, SoundContext& ctx);

void install_sound_commands(vm::Vm& vm, SoundContext& ctx);

}  // namespace kivra::sound
