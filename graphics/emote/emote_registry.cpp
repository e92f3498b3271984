/*
 * Keeps pairs of owner and player in a fixed array, where a slot is taken exactly while its player
 * is set. An owner fills at most one slot, because add and transfer both refuse one that is
 * already present, so find can stop at its first match.
 */
#include "graphics/emote/emote_registry.h"

namespace kivra::emote {

namespace {
// Neither reference ordering before the other means that both share one control block. This holds
// after the owner has expired too, so remove still finds the slot of an image that is gone, which
// comparing locked pointers could not do.
bool same_owner(const EmoteOwner& a, const EmoteOwner& b) {
  return !a.owner_before(b) && !b.owner_before(a);
}
}  // namespace

EmoteRegistry::Slot* EmoteRegistry::find(const EmoteOwner& owner) {
  for (Slot& s : slots_)
    if (s.player && same_owner(s.owner, owner)) return &s;
  return nullptr;
}

const EmoteRegistry::Slot* EmoteRegistry::find(const EmoteOwner& owner) const {
  return const_cast<EmoteRegistry*>(this)->find(owner);
}

std::optional<std::size_t> EmoteRegistry::add(const EmoteOwner& owner, PlayerHandle player) {
  if (owner.expired() || !player || find(owner)) return std::nullopt;
  for (std::size_t i = 0; i < kSlots; ++i) {
    if (slots_[i].player) continue;
    slots_[i] = Slot{owner, player};
    return i;
  }
  return std::nullopt;
}

PlayerHandle EmoteRegistry::remove(const EmoteOwner& owner) {
  Slot* s = find(owner);
  if (!s) return {};
  PlayerHandle p = s->player;
  *s = Slot{};
  return p;
}

bool EmoteRegistry::transfer(const EmoteOwner& from, const EmoteOwner& to) {
  Slot* s = find(from);
  // A transfer from an owner to itself is refused as well, since find(to) then returns the very
  // slot being moved.
  if (!s || to.expired() || find(to)) return false;
  s->owner = to;
  return true;
}

PlayerHandle EmoteRegistry::player_of(const EmoteOwner& owner) const {
  const Slot* s = find(owner);
  return s ? s->player : PlayerHandle{};
}

std::size_t EmoteRegistry::size() const {
  std::size_t n = 0;
  for (const Slot& s : slots_) n += s.player ? 1 : 0;
  return n;
}

void EmoteRegistry::for_each(const std::function<void(PlayerHandle)>& visit) const {
  for (const Slot& s : slots_)
    if (s.player) visit(s.player);
}

std::vector<PlayerHandle> EmoteRegistry::take_orphans() {
  std::vector<PlayerHandle> players;
  for (Slot& s : slots_) {
    // The empty owner of a free slot also reads as expired, so the player has to be tested first
    // or free slots would be handed back as orphans.
    if (!s.player || !s.owner.expired()) continue;
    players.push_back(s.player);
    s = Slot{};
  }
  return players;
}

std::vector<PlayerHandle> EmoteRegistry::clear() {
  std::vector<PlayerHandle> players;
  for (Slot& s : slots_) {
    if (s.player) players.push_back(s.player);
    s = Slot{};
  }
  return players;
}

}  // namespace kivra::emote
