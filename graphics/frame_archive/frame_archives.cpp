#include "graphics/frame_archive/frame_archives.h"

#include "graphics/frame_archive/archive_loading.h"
#include "resources/game_names.h"

namespace kivra::frame_archive {

void FrameArchives::sweep() {
  // An expired entry keeps its record's control block alive, so no new
  // record can ever be mistaken for it; dropping it frees the archive.
  std::erase_if(archives_, [](const auto& item) { return item.first.expired(); });
}

int FrameArchives::attach(const LayerHandle& layer, std::optional<std::vector<std::uint8_t>> bytes,
                          std::string_view name, Reporter& reporter) {
  sweep();
  if (!layer) return -1;
  std::shared_ptr<const FrameArchive> slot;
  auto it = archives_.find(layer);
  if (it != archives_.end()) slot = it->second.archive;
  if (attach_archive(slot, std::move(bytes), name, mask_, reporter) != 0) return -1;
  archives_[layer] = Entry{std::move(slot), std::string(name)};
  return 0;
}

int FrameArchives::load(const LayerHandle& layer, Loader& loader, std::string_view script_name,
                        Reporter& reporter) {
  sweep();
  if (!layer) return -1;
  std::shared_ptr<const FrameArchive> slot;
  auto it = archives_.find(layer);
  if (it != archives_.end()) slot = it->second.archive;
  if (load_archive(slot, loader, script_name, mask_, reporter) != 0) return -1;
  archives_[layer] = Entry{std::move(slot), normalise_name(script_name)};
  return 0;
}

void FrameArchives::show(const LayerHandle& layer, std::int64_t frame_value, Reporter& reporter,
                         const std::function<void()>& mark_changed) {
  if (!layer) return;
  auto it = archives_.find(layer);
  if (it == archives_.end() || !it->second.archive) return;
  const auto frame = static_cast<std::int32_t>(static_cast<std::uint32_t>(frame_value));
  // The entry is held while decoding, whatever the callbacks do.
  Entry entry = it->second;
  decoder_.show(*layer, *entry.archive, frame, entry.name, reporter, mark_changed);
}

void FrameArchives::release(const LayerHandle& layer) {
  if (layer) archives_.erase(layer);
  sweep();
}

const FrameArchive* FrameArchives::archive_of(const LayerHandle& layer) const {
  if (!layer) return nullptr;
  auto it = archives_.find(layer);
  return it == archives_.end() ? nullptr : it->second.archive.get();
}

std::size_t FrameArchives::size() const {
  std::size_t n = 0;
  for (const auto& item : archives_) n += item.first.expired() ? 0 : 1;
  return n;
}

}  // namespace kivra::frame_archive
