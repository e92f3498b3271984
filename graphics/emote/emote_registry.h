#pragma once
// The table of images that hold E-mote players: at most 128 at once, each
// slot an owner (the image that shows the player) and its player. Pure
// bookkeeping: the library releases the players it takes out of here.
#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "graphics/emote/emote_entries.h"

namespace kivra::emote {

// Identity of the image a player belongs to (its layer record).
using EmoteOwner = const void*;

class EmoteRegistry {
public:
  static constexpr std::size_t kSlots = 128;

  // The first free slot takes the pair; nothing when all are taken or the
  // owner or player is none.
  std::optional<std::size_t> add(EmoteOwner owner, PlayerHandle player);
  // Takes the owner's player out of the table (none when it has none).
  PlayerHandle remove(EmoteOwner owner);
  // The player now belongs to `to` (which must hold none); false when `from`
  // holds none or `to` already holds one.
  bool transfer(EmoteOwner from, EmoteOwner to);
  PlayerHandle player_of(EmoteOwner owner) const;
  std::size_t size() const;
  // Every registered pair in slot order (the per-frame walk).
  void for_each(const std::function<void(EmoteOwner, PlayerHandle)>& visit) const;
  // Empties the table, handing back the players it held.
  std::vector<PlayerHandle> clear();

private:
  struct Slot {
    EmoteOwner owner = nullptr;
    PlayerHandle player;
  };
  Slot* find(EmoteOwner owner);
  const Slot* find(EmoteOwner owner) const;
  std::array<Slot, kSlots> slots_{};
};

}  // namespace kivra::emote
