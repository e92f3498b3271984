#pragma once
// The table of images that hold E-mote players: at most 128 at once, each
// slot an owner (the image that shows the player) and its player. Owners are
// held by weak reference, so an image that went without releasing its
// player is noticed (take_orphans) and a later image can never be taken for
// it. Pure bookkeeping: the library releases the players it takes out.
#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "graphics/emote/emote_entries.h"

namespace kivra::emote {

// Identity of the image a player belongs to (its layer record).
using EmoteOwner = std::weak_ptr<const void>;

class EmoteRegistry {
public:
  static constexpr std::size_t kSlots = 128;

  // The first free slot takes the pair; nothing when all are taken, the
  // owner is gone or already holds a player, or the player is none.
  std::optional<std::size_t> add(const EmoteOwner& owner, PlayerHandle player);
  // Takes the owner's player out of the table (none when it has none).
  PlayerHandle remove(const EmoteOwner& owner);
  // The player now belongs to `to` (which must hold none); false when `from`
  // holds none or `to` is gone or already holds one.
  bool transfer(const EmoteOwner& from, const EmoteOwner& to);
  PlayerHandle player_of(const EmoteOwner& owner) const;
  std::size_t size() const;
  // Every registered player in slot order (the per-frame walk).
  void for_each(const std::function<void(PlayerHandle)>& visit) const;
  // Takes out the players whose owners are gone.
  std::vector<PlayerHandle> take_orphans();
  // Empties the table, handing back the players it held.
  std::vector<PlayerHandle> clear();

private:
  struct Slot {
    EmoteOwner owner;
    PlayerHandle player;  // none: the slot is free
  };
  Slot* find(const EmoteOwner& owner);
  const Slot* find(const EmoteOwner& owner) const;
  std::array<Slot, kSlots> slots_{};
};

}  // namespace kivra::emote
