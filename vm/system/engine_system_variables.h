#pragma once
// The engine's system variables (numbers 0-999): every value is produced at
// the read from engine state, so the records' own storage is never read.
// Readable and writable numbers are dispatched by number; numbers owned by
// parts of the engine that run outside the script machine come from
// SystemInfo, which those parts fill. Also owns the script timers' stop
// times and the base paths of layers, menus, sounds and tasks.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "vm/core/system_variables.h"
#include "vm/system/system_info.h"

namespace kivra::platform {
struct Platform;
}

namespace kivra::vm {
class Vm;
}

namespace kivra::vm::system {

inline constexpr std::size_t timer_count = 4;

class EngineSystemVariables final : public SystemVariables {
public:
  // `platform` may be null (memory figures then read 0).
  EngineSystemVariables(Vm& vm, platform::Platform* platform, SystemContext context);

  std::int64_t read_integer(Vm& vm, std::uint32_t number, std::uint32_t element) override;
  double read_real(Vm& vm, std::uint32_t number, std::uint32_t element) override;
  void read_text(Vm& vm, std::uint32_t number, std::uint32_t element, std::string& out) override;
  int write_integer(Vm& vm, std::uint32_t number, std::uint32_t element, std::uint8_t op,
                    std::int64_t value) override;
  int write_real(Vm& vm, std::uint32_t number, std::uint32_t element, std::uint8_t op,
                 double value) override;
  int write_text(Vm& vm, std::uint32_t number, std::uint32_t element, std::uint8_t op,
                 std::string_view value) override;

  // Script timer t (0-3): clock minus its time base, standing still while
  // stopped; 32-bit unsigned, so it reads right across the clock's wrap.
  std::uint32_t timer(std::size_t t) const;
  // Stops (false) or resumes (true) timer t; a resumed timer goes on from
  // where it stood. Setting the state it already has changes nothing.
  void set_timer_running(std::size_t t, bool running);

  SystemInfo& info() { return info_; }
  const SystemContext& context() const { return context_; }
  const std::string& layer_path() const { return layer_path_; }
  const std::string& menu_path() const { return menu_path_; }
  const std::string& sound_base_path() const { return sound_base_path_; }
  const std::string& task_base_path() const { return task_base_path_; }

private:
  std::int64_t read_key_integer(std::uint32_t number, std::uint32_t element) const;
  bool write_key_integer(std::uint32_t number, std::uint32_t element, std::int64_t value);
  std::int64_t date_field(std::uint32_t element) const;
  std::uint32_t memory_figure(std::uint32_t number) const;

  Vm& vm_;
  platform::Platform* platform_;
  SystemContext context_;
  SystemInfo info_;
  std::array<std::uint32_t, timer_count> stop_times_{};
  std::array<std::string, 5> folders_;  // 103-107, CP932
  std::string layer_path_ = "W0";
  std::string menu_path_ = "M0";
  std::string sound_base_path_ = "S0";
  std::string task_base_path_;
};

}  // namespace kivra::vm::system
