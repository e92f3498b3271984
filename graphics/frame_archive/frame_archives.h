#pragma once
// The engine's frame archives and the one frame decoder they share: what
// the frame-archive command and the layer commands that release and query
// archives call. An archive hangs on the layer record's `frame_archive`
// slot, so every name sharing the record sees it and it goes when the
// record goes; the table only remembers (weakly) what it attached.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "base/frame_archive_defaults.h"
#include "base/report.h"
#include "graphics/frame_archive/frame_archive.h"
#include "graphics/frame_archive/frame_decoder.h"
#include "graphics/layers/layer_record.h"
#include "resources/loader.h"

namespace kivra::frame_archive {

class FrameArchives {
public:
  explicit FrameArchives(FrameArchiveMask mask = kDefaultFrameArchiveMask) : mask_(mask) {}

  // Loads the archive a script names into the layer, replacing the one it
  // had; 0, or -1 after the 104010 report (the old archive then stays).
  int load(graphics::LayerRecord& layer, Loader& loader, std::string_view script_name,
           Reporter& reporter);
  // Attaches archive bytes already read (nothing: unreadable); as load().
  int attach(graphics::LayerRecord& layer, std::optional<std::vector<std::uint8_t>> bytes,
             std::string_view name, Reporter& reporter);
  // Shows a frame (a script value: its low 32 bits, signed); nothing
  // without an archive. `mark_changed` marks the layer for redrawing.
  void show(graphics::LayerRecord& layer, std::int64_t frame_value, Reporter& reporter,
            const std::function<void()>& mark_changed);
  void release(graphics::LayerRecord& layer) { layer.frame_archive.reset(); }
  // The layer's archive, or null.
  const FrameArchive* archive_of(const graphics::LayerRecord& layer) const {
    return layer.frame_archive.get();
  }
  // Selector 3 the frame count, 4-6 the header values; 0 without an archive;
  // nothing for another selector.
  std::optional<std::int32_t> value(const graphics::LayerRecord& layer, int selector) const {
    return archive_value(archive_of(layer), selector);
  }
  // Archives attached through this table that some layer record still holds.
  std::size_t size() const;

private:
  void remember(const std::shared_ptr<const FrameArchive>& archive);

  FrameArchiveMask mask_;
  FrameDecoder decoder_;
  std::vector<std::weak_ptr<const FrameArchive>> attached_;
};

}  // namespace kivra::frame_archive
