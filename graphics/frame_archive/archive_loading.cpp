/*
 * Reads the named archive whole through the loader and hands its bytes, or their absence, to
 * attach_archive, which does the checking and reporting.
 */
#include "graphics/frame_archive/archive_loading.h"

#include "resources/game_names.h"

namespace kivra::frame_archive {

int load_archive(std::shared_ptr<const FrameArchive>& slot, Loader& loader,
                 std::string_view script_name, const FrameArchiveMask& mask, Reporter& reporter) {
  const std::string name = normalise_name(script_name);
  LoadRecord record;
  std::optional<std::vector<std::uint8_t>> bytes;
  // The archive's own message replaces the loader's "not found" report.
  if (loader.load(record, name, false, true) == 0) bytes = std::move(record.data);
  // Bytes left empty by a failed load take the same report path as damaged ones.
  return attach_archive(slot, std::move(bytes), name, mask, reporter);
}

}  // namespace kivra::frame_archive
