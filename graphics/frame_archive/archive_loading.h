#pragma once
// Loading an archive named by a script into a layer's archive slot: the
// name is normalised as game names are (lower case, "\" separators), read
// whole through the loader, checked and attached. A file that cannot be
// read or is damaged reports 104010 with the name (fatal) and the slot keeps
// the archive it had.
#include <memory>
#include <string_view>

#include "base/frame_archive_defaults.h"
#include "base/report.h"
#include "graphics/frame_archive/frame_archive.h"
#include "resources/loader.h"

namespace kivra::frame_archive {

// 0 attached, -1 after the report.
int load_archive(std::shared_ptr<const FrameArchive>& slot, Loader& loader,
                 std::string_view script_name, const FrameArchiveMask& mask, Reporter& reporter);

}  // namespace kivra::frame_archive
