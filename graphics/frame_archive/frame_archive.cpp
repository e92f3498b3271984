/*
 * Checks an archive's bytes once and afterwards serves its frames from them. parse validates the
 * header and the three tables and records each frame's position; colour and alpha rely on those
 * checks and do none of their own beyond clamping the frame number. Both return a view of the
 * caller's scratch buffer, never of the stored bytes. attach_archive swaps a layer's slot only
 * after parse has succeeded.
 */
#include "graphics/frame_archive/frame_archive.h"

#include <algorithm>
#include <cstring>

#include "graphics/frame_archive/frame_archive_format.h"

namespace kivra::frame_archive {

namespace {

std::int32_t read_i32(const std::vector<std::uint8_t>& b, std::size_t at) {
  // Each byte is widened to unsigned before its shift, because a top byte of 0x80 or more shifted
  // by 24 would not fit a signed int.
  std::uint32_t v = static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
                    static_cast<std::uint32_t>(b[at + 2]) << 16 |
                    static_cast<std::uint32_t>(b[at + 3]) << 24;
  return static_cast<std::int32_t>(v);
}

std::nullopt_t refuse(std::string* why, const char* text) {
  if (why) *why = text;
  return std::nullopt;
}

}  // namespace

std::optional<FrameArchive> FrameArchive::parse(std::vector<std::uint8_t> bytes,
                                                const FrameArchiveMask& mask, std::string* why) {
  const std::uint64_t size = bytes.size();
  if (size < kHeaderBytes) return refuse(why, "shorter than its header");
  FrameArchive a;
  a.count_ = read_i32(bytes, kFrameCountAt);
  a.alpha_kind_ = read_i32(bytes, kAlphaKindAt);
  for (int i = 0; i < 3; ++i) a.values_[i] = read_i32(bytes, kValuesAt + 4 * i);
  if (a.count_ < 1) return refuse(why, "no frames");
  const std::uint64_t n = static_cast<std::uint64_t>(a.count_);
  // Tested before the resize, so a huge count in a short file allocates nothing. The product is
  // 64-bit and cannot wrap.
  if (kTablesAt + 12 * n > size) return refuse(why, "frame tables beyond the file");
  a.frames_.resize(n);
  for (std::uint64_t i = 0; i < n; ++i) {
    // The tables lie one after another: with n = 2 the offsets are at 32 and 36, the colour
    // lengths at 40 and 44, the alpha lengths at 48 and 52.
    std::int64_t offset = read_i32(bytes, kTablesAt + 4 * i);
    std::int64_t colour = read_i32(bytes, kTablesAt + 4 * (n + i));
    std::int64_t alpha = read_i32(bytes, kTablesAt + 4 * (2 * n + i));
    if (offset < 0 || colour < 0 || alpha < 0)
      return refuse(why, "negative frame offset or length");
    // Three non-negative 32-bit values are added in 64 bits, so the sum cannot overflow and slip
    // under the size.
    if (static_cast<std::uint64_t>(offset + colour + alpha) > size)
      return refuse(why, "frame data beyond the file");
    a.frames_[i] = Frame{static_cast<std::size_t>(offset), static_cast<std::size_t>(colour),
                         static_cast<std::size_t>(alpha)};
  }
  a.bytes_ = std::move(bytes);
  a.mask_ = mask;
  return a;
}

std::int32_t FrameArchive::clamp(std::int64_t frame) const {
  // parse refuses counts below 1, so the upper bound is never below 0. With 5 frames, -2 gives 0
  // and 9 gives 4.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(frame, 0, count_ - 1));
}

// The returned span points into `scratch` and holds only until that buffer is next resized or
// rewritten.
std::span<const std::uint8_t> FrameArchive::unscrambled(std::size_t at, std::size_t n,
                                                        std::vector<std::uint8_t>& scratch) const {
  scratch.resize(n);
  if (n) std::memcpy(scratch.data(), bytes_.data() + at, n);
  // Only the copy is changed, and the mask starts again at its first byte for each stream.
  scramble(scratch, mask_);
  return scratch;
}

std::span<const std::uint8_t> FrameArchive::colour(std::int32_t frame,
                                                   std::vector<std::uint8_t>& scratch) const {
  const Frame& f = frames_[static_cast<std::size_t>(clamp(frame))];
  return unscrambled(f.offset, f.colour_bytes, scratch);
}

std::span<const std::uint8_t> FrameArchive::alpha(std::int32_t frame,
                                                  std::vector<std::uint8_t>& scratch) const {
  const Frame& f = frames_[static_cast<std::size_t>(clamp(frame))];
  return unscrambled(f.offset + f.colour_bytes, f.alpha_bytes, scratch);
}

std::optional<std::int32_t> archive_value(const FrameArchive* archive, int selector) {
  // The selector is judged before the archive, so an unknown one gives nothing even on a layer
  // without an archive.
  if (selector < 3 || selector > 6) return std::nullopt;
  if (!archive) return 0;
  if (selector == 3) return archive->frame_count();
  return archive->value(selector - 3);
}

int attach_archive(std::shared_ptr<const FrameArchive>& slot,
                   std::optional<std::vector<std::uint8_t>> bytes, std::string_view name,
                   const FrameArchiveMask& mask, Reporter& reporter) {
  std::optional<FrameArchive> parsed;
  if (bytes) parsed = FrameArchive::parse(std::move(*bytes), mask);
  if (!parsed) {
    reporter.error(kMsgArchiveUnreadable, true, {std::string(name)});
    return -1;
  }
  parsed->set_name(std::string(name));
  // A new object goes into the slot; whoever still holds the old archive keeps it unchanged.
  slot = std::make_shared<const FrameArchive>(std::move(*parsed));
  return 0;
}

}  // namespace kivra::frame_archive
