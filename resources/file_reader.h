#pragma once
// The file reader thread: reads one whole loose file or pack entry per
// request while the asking thread waits. The asker holds the loader lock, so
// requests come one at a time. Reports made while reading are handed back
// with the result and given out by the asker. After stop() (the engine's
// quit) every request fails with -3 at once instead of waiting.
#include "resources/file_access.h"
#include "resources/pack_table.h"
#include "resources/report_queue.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kivra {

struct FileReadRequest {
  enum class Type { loose = 1, pack = 2 } type = Type::loose;
  std::string name;  // prepared game name
  PackHit hit;       // for pack entries
};

class FileReader {
public:
  FileReader(const PackTable& packs, FileAccess& files);
  ~FileReader();
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  // 0 with out holding the bytes, or -2/-3 as the read failed; reports made
  // on the way are appended to reports.
  int read(const FileReadRequest& request, std::vector<std::uint8_t>& out, ReportQueue& reports);
  void stop();
  bool idle() const;

private:
  void loop();
  int read_loose(const std::string& name, std::vector<std::uint8_t>& out, ReportQueue& reports);

  const PackTable& packs_;
  FileAccess& files_;
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  // Request area, guarded by mutex_.
  const FileReadRequest* request_ = nullptr;
  std::vector<std::uint8_t>* out_ = nullptr;
  ReportQueue* reports_ = nullptr;
  int result_ = -3;
  bool pending_ = false;
  bool done_ = true;
  bool quit_ = false;
  bool busy_ = false;
  std::thread thread_;
};

}  // namespace kivra
