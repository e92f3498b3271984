#pragma once
// A stand-in runtime for tests: every call is recorded as one line of text
// ("load_player 12 bytes", "set_value_1 #3 0.5", ...), players are numbered
// from 1, and the live ones are tracked so a test sees leaks and double
// releases. `refuse_loads` makes load_player return none.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "graphics/emote/emote_entries.h"

namespace kivra::emote {

class RecordingEntries {
public:
  RecordingEntries();
  RecordingEntries(const RecordingEntries&) = delete;
  RecordingEntries& operator=(const RecordingEntries&) = delete;

  const EmoteEntries& entries() const { return entries_; }

  std::vector<std::string> calls;
  std::set<std::uintptr_t> live_players;
  bool manager_live = false;
  int double_releases = 0;  // releases of a player that was not live
  bool refuse_loads = false;
  std::uintptr_t next_player = 1;

private:
  EmoteEntries entries_;
};

}  // namespace kivra::emote
