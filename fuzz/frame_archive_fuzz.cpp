// Arbitrary bytes as a frame archive: checked when attached, then the
// first, a middle and the last frame shown in a layer (which also starts
// as a layer without pixels). No crash, no overrun; the layer's size always
// matches its buffer, and the alpha flag follows the archive's kind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "graphics/frame_archive/frame_archive.h"
#include "graphics/frame_archive/frame_decoder.h"
#include "graphics/frame_archive/frame_archive_format.h"

namespace {

struct QuietReporter : kivra::Reporter {
  void report(const kivra::ReportRequest&) override {}
};

// The size a JPEG stream's first frame header declares (0 x 0 if none):
// streams declaring huge pictures are skipped, their paths are those of
// small ones and filling hundreds of megabytes per run would slow the search.
bool declares_huge(std::span<const std::uint8_t> s) {
  for (std::size_t i = 0; i + 8 < s.size(); ++i) {
    if (s[i] != 0xFF || s[i + 1] < 0xC0 || s[i + 1] > 0xCF || s[i + 1] == 0xC4 ||
        s[i + 1] == 0xC8 || s[i + 1] == 0xCC)
      continue;
    std::uint64_t h = s[i + 5] << 8 | s[i + 6], w = s[i + 7] << 8 | s[i + 8];
    return w * h > (1u << 20);
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kivra::frame_archive;
  auto archive = FrameArchive::parse(std::vector<std::uint8_t>(data, data + size),
                                     kivra::kDefaultFrameArchiveMask);
  if (!archive) return 0;
  std::vector<std::uint8_t> scratch;
  for (std::int64_t f : {std::int64_t{0}, std::int64_t{archive->frame_count() / 2},
                         std::int64_t{archive->frame_count()}})
    if (declares_huge(archive->colour(archive->clamp(f), scratch)) ||
        declares_huge(archive->alpha(archive->clamp(f), scratch)))
      return 0;
  QuietReporter reporter;
  FrameDecoder decoder;
  kivra::graphics::LayerRecord layer;
  for (std::int64_t f : {std::int64_t{-1}, std::int64_t{archive->frame_count() / 2},
                         std::int64_t{INT64_MAX}}) {
    decoder.show(layer, *archive, f, "fuzz.kfa", reporter, [] {});
    if (layer.owned_pixels && (layer.owned_pixels->width() != layer.width ||
                               layer.owned_pixels->height() != layer.height))
      std::abort();
    if (layer.has_alpha != (archive->alpha_kind() == alpha_marked)) std::abort();
  }
  return 0;
}
