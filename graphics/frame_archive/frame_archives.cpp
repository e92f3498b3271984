/*
 * Connects layers, the archive loader and the shared decoder. Loading and attaching both fill the
 * layer's slot first and are remembered only on success. The layer's slot owns the archive, while
 * the table's weak references serve for counting.
 */
#include "graphics/frame_archive/frame_archives.h"

#include <algorithm>

#include "graphics/frame_archive/archive_loading.h"

namespace kivra::frame_archive {

void FrameArchives::remember(const std::shared_ptr<const FrameArchive>& archive) {
  // Expired entries are dropped at each new attachment, so the list does not grow with archives
  // long gone.
  std::erase_if(attached_, [](const auto& held) { return held.expired(); });
  attached_.push_back(archive);
}

int FrameArchives::attach(graphics::LayerRecord& layer,
                          std::optional<std::vector<std::uint8_t>> bytes, std::string_view name,
                          Reporter& reporter) {
  if (attach_archive(layer.frame_archive, std::move(bytes), name, mask_, reporter) != 0) return -1;
  remember(layer.frame_archive);
  return 0;
}

int FrameArchives::load(graphics::LayerRecord& layer, Loader& loader, std::string_view script_name,
                        Reporter& reporter) {
  if (load_archive(layer.frame_archive, loader, script_name, mask_, reporter) != 0) return -1;
  remember(layer.frame_archive);
  return 0;
}

void FrameArchives::show(graphics::LayerRecord& layer, std::int64_t frame_value,
                         Reporter& reporter, const std::function<void()>& mark_changed) {
  // Held while decoding, whatever the callbacks do to the layer's slot.
  const std::shared_ptr<const FrameArchive> archive = layer.frame_archive;
  if (!archive) return;
  // Keeps the low 32 bits as a signed number: 4294967295 becomes -1, which the decoder then clamps
  // to frame 0.
  const auto frame = static_cast<std::int32_t>(static_cast<std::uint32_t>(frame_value));
  decoder_.show(layer, *archive, frame, archive->name(), reporter, mark_changed);
}

std::size_t FrameArchives::size() const {
  // Expired entries may remain until the next attachment, so they are skipped here rather than
  // counted.
  return static_cast<std::size_t>(
      std::count_if(attached_.begin(), attached_.end(), [](const auto& held) { return !held.expired(); }));
}

}  // namespace kivra::frame_archive
