#pragma once
// Finding the packs of a game: every *.kpf of the game folder and of its
// "pac" subfolder (one level, names taken in sorted order since the host's
// folder order is arbitrary), with update1.kpf..update9.kpf held back and
// added last in number order; or, for a one-file game, the single pack
// appended to the program file.
#include "base/report.h"
#include "resources/file_access.h"
#include "resources/pack_table.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace kivra {

// The packs to open, in the order they are added; nothing when the scan
// itself failed (reported).
std::optional<std::vector<PackSource>> scan_game_packs(FileAccess& files, Reporter& reporter);

// The pack image that starts base bytes into the program file.
PackSource embedded_pack_source(const std::filesystem::path& program_file, std::uint64_t base);

// A pack file by its host path (for tools), added as an ordinary pack.
PackSource host_pack_source(const std::filesystem::path& pack_file);

// Opens the game's packs into table: the embedded pack alone (and packaged
// mode) when base is given, else the scanned ones. 0, or -1 when start-up
// must stop. files must outlive the table.
int open_game_packs(PackTable& table, FileAccess& files, Reporter& reporter,
                    const std::optional<std::filesystem::path>& program_file = std::nullopt,
                    std::optional<std::uint64_t> embedded_base = std::nullopt);

}  // namespace kivra
