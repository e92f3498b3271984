#pragma once
// The E-mote runtime as the engine sees it: a binding (the entry table, or
// the null binding while the runtime is absent), the manager the renderer
// creates, and the registry of images holding players. With support off a
// motion-data file loads as its 2 x 2 stand-in without a player, every
// command finds no player and does nothing, and the script query reads 0.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/emote/emote_entries.h"
#include "graphics/emote/emote_registry.h"

namespace kivra::emote {

struct EmoteLoad {
  bool ok = true;
  bool emote_image = false;          // the image is now an E-mote image (image kind 2)
  PlayerHandle player;               // none with support off or after a failure
  std::vector<std::string> boxes;    // message boxes to show, in order (UTF-8)
};

class EmoteLibrary {
public:
  // The runtime is absent: the null binding, support off.
  EmoteLibrary();
  // The runtime is there: support on (the entries must outlive the library).
  explicit EmoteLibrary(const EmoteEntries& entries);
  ~EmoteLibrary();
  EmoteLibrary(const EmoteLibrary&) = delete;
  EmoteLibrary& operator=(const EmoteLibrary&) = delete;

  bool supported() const { return supported_; }
  const EmoteEntries& entries() const { return *entries_; }
  ManagerHandle manager() const { return manager_; }

  // The renderer's device is ready: make the manager (support on only).
  void create_manager(void* device);
  // The renderer's device was reset: every player and the manager go, the
  // registry is emptied (its handles would be dead) and a manager is made
  // for the new device. The images keep their 2 x 2 stand-in.
  void device_reset(void* device);

  // Attaches a player for the motion data to `owner` (the image that was
  // just sized 2 x 2), replacing the one it had. A failure releases the
  // player it made and lists its message boxes.
  EmoteLoad load(const EmoteOwner& owner, std::span<const std::uint8_t> bytes,
                 std::string_view name);
  // The owner's image is released or replaced: its player goes.
  void release(const EmoteOwner& owner);
  // A copied image takes over the player (the source keeps none).
  bool transfer(const EmoteOwner& from, const EmoteOwner& to) {
    return registry_.transfer(from, to);
  }
  PlayerHandle player_of(const EmoteOwner& owner) const { return registry_.player_of(owner); }
  const EmoteRegistry& registry() const { return registry_; }
  // Players of images that are gone (a deleted layer) are released and
  // their slots freed; then every remaining player is visited (the
  // renderer's per-frame advance and draw).
  void release_orphans();
  void for_each_player(const std::function<void(PlayerHandle)>& visit);

  // Releases every registered player, then the manager.
  void shutdown();

private:
  void release_all_players();

  const EmoteEntries* entries_;
  bool supported_;
  ManagerHandle manager_;
  EmoteRegistry registry_;
};

}  // namespace kivra::emote
