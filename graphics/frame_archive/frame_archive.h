#pragma once
// A frame archive attached to a layer: the file's bytes, checked once when
// it is attached (so no later read can leave the file), its header values,
// and each frame's colour and alpha streams, unscrambled on demand into a
// scratch buffer (two frames may then even share bytes safely).
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/frame_archive_defaults.h"
#include "base/report.h"

namespace kivra::frame_archive {

// The archive could not be read or is damaged (with the file name; fatal).
inline constexpr int kMsgArchiveUnreadable = 104010;

class FrameArchive {
public:
  // The checked archive, or nothing with the reason in `why`: fewer than 32
  // bytes, a frame count below 1, tables beyond the file, a negative offset
  // or length, or a frame whose streams end past the file.
  static std::optional<FrameArchive> parse(std::vector<std::uint8_t> bytes,
                                           const FrameArchiveMask& mask, std::string* why = nullptr);

  std::int32_t frame_count() const { return count_; }
  std::int32_t alpha_kind() const { return alpha_kind_; }
  // Header value 1, 2 or 3.
  std::int32_t value(int which) const { return values_[which - 1]; }
  // The normalised name it was loaded by (for size reports of its frames).
  const std::string& name() const { return name_; }
  void set_name(std::string name) { name_ = std::move(name); }
  // Any frame number to one that exists (below 0: the first, past the end: the last).
  std::int32_t clamp(std::int64_t frame) const;

  // Frame f's colour (alpha) stream, unscrambled into `scratch`; empty for
  // a frame without one.
  std::span<const std::uint8_t> colour(std::int32_t frame, std::vector<std::uint8_t>& scratch) const;
  std::span<const std::uint8_t> alpha(std::int32_t frame, std::vector<std::uint8_t>& scratch) const;

private:
  struct Frame {
    std::size_t offset = 0, colour_bytes = 0, alpha_bytes = 0;
  };
  FrameArchive() = default;
  std::span<const std::uint8_t> unscrambled(std::size_t at, std::size_t n,
                                            std::vector<std::uint8_t>& scratch) const;

  std::vector<std::uint8_t> bytes_;
  std::string name_;
  FrameArchiveMask mask_{};
  std::int32_t count_ = 0;
  std::int32_t alpha_kind_ = 0;
  std::int32_t values_[3] = {0, 0, 0};
  std::vector<Frame> frames_;
};

// What scripts read from a layer's archive: selector 3 the frame count,
// 4, 5, 6 the header values 1 to 3; nothing for another selector. A layer
// without an archive reads 0.
std::optional<std::int32_t> archive_value(const FrameArchive* archive, int selector);

// Loading an archive into a layer's slot: `bytes` is the file as read (or
// nothing when it could not be read). A damaged or unreadable file reports
// 104010 with the name and leaves the slot as it was; a good one replaces
// the old archive. 0 attached, -1 refused.
int attach_archive(std::shared_ptr<const FrameArchive>& slot,
                   std::optional<std::vector<std::uint8_t>> bytes, std::string_view name,
                   const FrameArchiveMask& mask, Reporter& reporter);

}  // namespace kivra::frame_archive
