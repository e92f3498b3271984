#include "graphics/emote/emote_registry.h"

namespace kivra::emote {

EmoteRegistry::Slot* EmoteRegistry::find(EmoteOwner owner) {
  if (!owner) return nullptr;
  for (Slot& s : slots_)
    if (s.owner == owner) return &s;
  return nullptr;
}

const EmoteRegistry::Slot* EmoteRegistry::find(EmoteOwner owner) const {
  return const_cast<EmoteRegistry*>(this)->find(owner);
}

std::optional<std::size_t> EmoteRegistry::add(EmoteOwner owner, PlayerHandle player) {
  if (!owner || !player || find(owner)) return std::nullopt;
  for (std::size_t i = 0; i < kSlots; ++i) {
    if (slots_[i].owner) continue;
    slots_[i] = Slot{owner, player};
    return i;
  }
  return std::nullopt;
}

PlayerHandle EmoteRegistry::remove(EmoteOwner owner) {
  Slot* s = find(owner);
  if (!s) return {};
  PlayerHandle p = s->player;
  *s = Slot{};
  return p;
}

bool EmoteRegistry::transfer(EmoteOwner from, EmoteOwner to) {
  Slot* s = find(from);
  if (!s || !to || find(to)) return false;
  s->owner = to;
  return true;
}

PlayerHandle EmoteRegistry::player_of(EmoteOwner owner) const {
  const Slot* s = find(owner);
  return s ? s->player : PlayerHandle{};
}

std::size_t EmoteRegistry::size() const {
  std::size_t n = 0;
  for (const Slot& s : slots_) n += s.owner ? 1 : 0;
  return n;
}

void EmoteRegistry::for_each(const std::function<void(EmoteOwner, PlayerHandle)>& visit) const {
  for (const Slot& s : slots_)
    if (s.owner) visit(s.owner, s.player);
}

std::vector<PlayerHandle> EmoteRegistry::clear() {
  std::vector<PlayerHandle> players;
  for (Slot& s : slots_) {
    if (s.owner) players.push_back(s.player);
    s = Slot{};
  }
  return players;
}

}  // namespace kivra::emote
