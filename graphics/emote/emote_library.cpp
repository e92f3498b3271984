/*
 * Carries the engine's load, release and reset events to the entry table, while the registry
 * remembers which owner holds which player. A load either registers its new player or gives it
 * back at once, so release, release_orphans and shutdown can reach players through the registry
 * alone. A registered player is taken out of the registry before its handle goes to
 * release_player, so no later call can find it again.
 */
#include "graphics/emote/emote_library.h"

#include "graphics/emote/emote_messages.h"

namespace kivra::emote {

EmoteLibrary::EmoteLibrary() : entries_(&null_entries()), supported_(false) {}

EmoteLibrary::EmoteLibrary(const EmoteEntries& entries) : entries_(&entries), supported_(true) {}

EmoteLibrary::~EmoteLibrary() { shutdown(); }

void EmoteLibrary::create_manager(void* device) {
  // An existing manager is kept, not replaced, which is why device_reset has to run shutdown
  // first: otherwise the manager of the old device would stay.
  if (!supported_ || manager_) return;
  manager_ = entries_->create_manager(entries_->context, device);
}

void EmoteLibrary::device_reset(void* device) {
  shutdown();
  create_manager(device);
}

EmoteLoad EmoteLibrary::load(const EmoteOwner& owner, std::span<const std::uint8_t> bytes,
                             std::string_view name) {
  EmoteLoad out;
  if (!supported_) return out;
  out.emote_image = true;
  release(owner);
  // Slots of vanished images are freed before the add below. With all 128 slots taken and one
  // owner expired, this load still finds a place.
  release_orphans();
  auto failed = [&](std::string_view why) {
    out.ok = false;
    out.boxes.emplace_back(why);
    out.boxes.push_back(std::string(kBoxEmoteFailedPrefix) + std::string(name));
    return out;
  };
  if (registry_.player_of(owner)) return failed(kBoxAlreadyLoaded);
  if (owner.expired()) return failed(kBoxLoadFailed);  // the image is already gone
  // Motion data beyond 4 GiB cannot be handed to the runtime.
  if (bytes.size() > UINT32_MAX) return failed(kBoxLoadFailed);
  PlayerHandle player = entries_->load_player(entries_->context, manager_, bytes.data(),
                                              static_cast<std::uint32_t>(bytes.size()));
  if (!player) return failed(kBoxLoadFailed);
  if (!registry_.add(owner, player)) {
    // The table is full: the new player would otherwise be lost.
    entries_->release_player(entries_->context, player);
    return failed(kBoxTooManyPlayers);
  }
  entries_->set_value_1(entries_->context, player, 0.5f);
  entries_->set_value_3(entries_->context, player, 0.5f);
  entries_->set_value_2(entries_->context, player, 0.5f);
  entries_->set_scale(entries_->context, player, 0.0f);
  entries_->player_ready(entries_->context, player);
  out.player = player;
  return out;
}

void EmoteLibrary::release(const EmoteOwner& owner) {
  PlayerHandle p = registry_.remove(owner);
  if (p) entries_->release_player(entries_->context, p);
}

void EmoteLibrary::release_orphans() {
  for (PlayerHandle p : registry_.take_orphans()) entries_->release_player(entries_->context, p);
}

void EmoteLibrary::for_each_player(const std::function<void(PlayerHandle)>& visit) {
  // Clearing orphans first means the walk starts with no player whose image has already gone.
  release_orphans();
  registry_.for_each(visit);
}

void EmoteLibrary::release_all_players() {
  for (PlayerHandle p : registry_.clear()) entries_->release_player(entries_->context, p);
}

void EmoteLibrary::shutdown() {
  // Players go while the manager they were loaded with still exists. The handle is emptied
  // afterwards, so the destructor's call after an earlier shutdown finds nothing to release.
  release_all_players();
  if (manager_) entries_->release_manager(entries_->context, manager_);
  manager_ = {};
}

}  // namespace kivra::emote
