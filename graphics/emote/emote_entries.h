#pragma once
// The entries of the E-mote runtime the engine calls, as one table of
// function pointers. Each entry takes the table's context first, so a
// binding may carry state (the recording fake does). The comments give the
// runtime's export ordinals. Handles are opaque numbers; 0 is "none".
#include <cstdint>

namespace kivra::emote {

struct ManagerHandle {
  std::uintptr_t value = 0;
  explicit operator bool() const { return value != 0; }
  friend bool operator==(ManagerHandle, ManagerHandle) = default;
};
struct PlayerHandle {
  std::uintptr_t value = 0;
  explicit operator bool() const { return value != 0; }
  friend bool operator==(PlayerHandle, PlayerHandle) = default;
};

struct EmoteEntries {
  void* context = nullptr;
  ManagerHandle (*create_manager)(void* context, void* device);  // 110
  void (*release_manager)(void* context, ManagerHandle manager);  // 102
  // 119: a player for the motion data, or none.
  PlayerHandle (*load_player)(void* context, ManagerHandle manager, const std::uint8_t* bytes,
                              std::uint32_t size);
  void (*release_player)(void* context, PlayerHandle player);  // 202
  void (*player_ready)(void* context, PlayerHandle player);    // 205, after a successful load
  // 214, 216, 218: the three player values (0.5 after loading).
  void (*set_value_1)(void* context, PlayerHandle player, float value);
  void (*set_value_2)(void* context, PlayerHandle player, float value);
  void (*set_value_3)(void* context, PlayerHandle player, float value);
  void (*set_position)(void* context, PlayerHandle player, float x, float y);  // 220
  void (*set_scale)(void* context, PlayerHandle player, float scale);          // 222
  void (*set_rotation)(void* context, PlayerHandle player, float radians);     // 224
  // 233: a named variable eased to `value` over `frames`.
  void (*set_variable)(void* context, PlayerHandle player, const char* name, float value,
                       float frames);
  void (*set_parameters)(void* context, PlayerHandle player, float a, float b, float c, float d,
                         float e);                                       // 235
  void (*clear_parameters)(void* context, PlayerHandle player);          // 236
  void (*play_timeline)(void* context, PlayerHandle player, const char* label_utf8);  // 245
  void (*stop_timeline)(void* context, PlayerHandle player, const char* label_utf8);  // 247
  void (*settle)(void* context, PlayerHandle player);                    // 253
  void (*advance)(void* context, PlayerHandle player, float frames);     // 254, 60 per second
  void (*draw)(void* context, PlayerHandle player);                      // 256
};

// The binding used while the runtime is absent: every entry does nothing
// and no manager or player is ever made.
const EmoteEntries& null_entries();

}  // namespace kivra::emote
