#pragma once
// The engine's frame archives, one per layer record that has one, and the
// one frame decoder they share: what the frame-archive command and the
// layer commands that release and query archives call. An archive belongs
// to the layer record (every name sharing the record sees it), and goes
// when the record goes: entries are held by weak references, and those of
// released records are dropped at the next attach or release.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/frame_archive_defaults.h"
#include "base/report.h"
#include "graphics/frame_archive/frame_archive.h"
#include "graphics/frame_archive/frame_decoder.h"
#include "graphics/layers/layer_record.h"
#include "resources/loader.h"

namespace kivra::frame_archive {

using LayerHandle = std::shared_ptr<graphics::LayerRecord>;

class FrameArchives {
public:
  explicit FrameArchives(FrameArchiveMask mask = kDefaultFrameArchiveMask) : mask_(mask) {}

  // Loads the archive a script names into the layer, replacing the one it
  // had; 0, or -1 after the 104010 report (the old archive then stays).
  int load(const LayerHandle& layer, Loader& loader, std::string_view script_name,
           Reporter& reporter);
  // Attaches archive bytes already read (nothing: unreadable); as load().
  int attach(const LayerHandle& layer, std::optional<std::vector<std::uint8_t>> bytes,
             std::string_view name, Reporter& reporter);
  // Shows a frame (a script value: its low 32 bits, signed); nothing
  // without an archive. `mark_changed` marks the layer for redrawing.
  void show(const LayerHandle& layer, std::int64_t frame_value, Reporter& reporter,
            const std::function<void()>& mark_changed);
  void release(const LayerHandle& layer);
  // The layer's archive, or null.
  const FrameArchive* archive_of(const LayerHandle& layer) const;
  // Selector 3 the frame count, 4-6 the header values; 0 without an archive;
  // nothing for another selector.
  std::optional<std::int32_t> value(const LayerHandle& layer, int selector) const {
    return archive_value(archive_of(layer), selector);
  }
  // Archives still attached to live layer records.
  std::size_t size() const;

private:
  struct Entry {
    std::shared_ptr<const FrameArchive> archive;
    std::string name;
  };
  void sweep();

  FrameArchiveMask mask_;
  FrameDecoder decoder_;
  std::map<std::weak_ptr<graphics::LayerRecord>, Entry, std::owner_less<>> archives_;
};

}  // namespace kivra::frame_archive
