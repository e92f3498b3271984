#pragma once
// The one loader every game file goes through. A name is prepared (parts
// resolved, lower case, "\" separators), then searched in the source order:
// the development memory list, then packs and loose files (loose files first
// only when the configured option for the current mode says so and no
// appended pack is in use). The bytes of loose files and pack entries are
// read on the file reader thread. Names without their extension are
// completed from the configured preference lists. Decoded images are served
// by the image cache, never by load().
#include "base/report.h"
#include "resources/file_access.h"
#include "resources/file_reader.h"
#include "resources/name_resolution.h"
#include "resources/notices.h"
#include "resources/pack_table.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace kivra {

enum class LoadSource : std::uint8_t { none = 0, loose = 1, pack = 2, memory = 3, cache = 4 };

// One request and its result; data belongs to the caller.
struct LoadRecord {
  std::vector<std::uint8_t> data;
  LoadSource source = LoadSource::none;
  std::uint8_t kind = 0;
  PackHit pack;                   // source pack
  std::uint32_t memory_index = 0; // source memory
  std::string name;               // the prepared name the source was found under
};

struct LoaderSettings {
  ExtensionPreferences extensions;
  bool loose_first_developing = false;
  bool loose_first_packaged = false;
  bool embedded_pack = false;  // the game runs from a pack appended to the program
};

// A file handed over in memory by the development link.
struct MemoryFileEntry {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

class Loader {
public:
  // packs and files must outlive the loader.
  Loader(const PackTable& packs, FileAccess& files, Reporter& reporter, Notices& notices,
         LoaderSettings settings = {});

  void set_settings(const LoaderSettings& settings);
  void set_memory_files(std::vector<MemoryFileEntry> files);

  // Finds a prepared name in the source order: 0 found (record filled), 1
  // not found.
  int resolve(LoadRecord& record, std::string_view prepared_name);

  // 0 found with the extension the preference list added (output_name is
  // the prepared name found), 1 not found, -1 when the name is refused.
  int resolve_with_fallback(LoadRecord& record, std::string& output_name,
                            std::string_view input_name, int kind_class);

  // Reads a whole file. With resolve the name is prepared and searched first
  // (a missing file reports 104060 when report_errors is set); without it
  // the record must already name its source. 0 success, negative failure.
  int load(LoadRecord& record, std::string_view name, bool report_errors, bool resolve);

  // Ends the file reader thread; later loads fail at once.
  void quit();
  // True while the file reader thread waits for a request.
  bool reader_waiting() const { return reader_.idle(); }

private:
  int resolve_locked(LoadRecord& record, std::string_view prepared_name);
  bool loose_first() const;
  bool find_loose(LoadRecord& record, std::string_view name);

  const PackTable& packs_;
  FileAccess& files_;
  Reporter& reporter_;
  Notices& notices_;
  LoaderSettings settings_;
  std::vector<MemoryFileEntry> memory_;
  std::recursive_mutex lock_;  // the loader lock: one resolution and read at a time
  FileReader reader_;
};

}  // namespace kivra
