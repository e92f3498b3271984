#pragma once
// The record of a node of the sound tree: a sound object (a file, its
// decoder and its voice) or a group, whose volume and switch scale
// everything under it. Fields are written by the sound thread and read by
// scripts, both under the sound system's tree lock.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sound/mixer.h"
#include "sound/section_reader.h"
#include "base/trees/node.h"

namespace kivra::sound {

enum class State : std::uint8_t { idle = 0, loaded = 1, fading_in = 2, playing = 3, fading_out = 4 };

struct SoundRecord final : trees::NodeRecord {
  std::string file_name;  // up to 260 bytes
  std::uint8_t format = 0;  // 0 none, format_ogg, format_wav
  std::uint8_t switch_value = 1;
  State state = State::idle;
  bool paused = false;
  SourceKind kind = SourceKind::wav_pcm;
  std::uint32_t play_limit = 0;  // 0: endless
  std::uint32_t plays_done = 0;
  std::int64_t position = 0;  // bytes, in the same time base as the points
  std::int64_t length_ms = 0;
  std::int32_t start_point = 0, loop_point = 0, end_point = 0;
  std::int32_t volume = 256;
  std::int32_t fade_start = 256, fade_target = 256, previous_target = 256;
  std::int32_t fade_time = 0;
  std::int64_t fade_slope = 0;  // volume per ms x 1024
  std::uint32_t fade_start_time = 0;
  std::int32_t pan = 256, speed = 256;
  PcmFormat pcm;

  // The file's bytes (kept for a replay after the object went idle), its
  // reader and its voice while it has one.
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;
  std::unique_ptr<SectionReader> reader;
  std::shared_ptr<Voice> voice;
  int playing_half = 0;
  std::size_t last_cursor = 0;
  std::vector<std::uint8_t> staging;

  bool is_playing() const { return state >= State::fading_in; }
};

inline SoundRecord* sound_of(const trees::Node& node) { return node.record_as<SoundRecord>(); }

}  // namespace kivra::sound
