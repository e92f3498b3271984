/*
 * Hands one read at a time to a worker thread and blocks the asker until it is answered. read()
 * stores pointers to the caller's objects under mutex_ and sets pending_; loop() takes them, reads
 * with the mutex released, then stores result_ and sets done_, which wakes read(). quit_ ends the
 * loop.
 */
#include "resources/file_reader.h"

#include "resources/game_names.h"

#include <new>

namespace kivra {
namespace {

constexpr std::string_view kOpenFailed = "%s ファイルを読み込めませんでした。";
constexpr std::string_view kNoMemory = "メモリ不足のためファイルを読み込めませんでした。";
constexpr std::string_view kShortRead = "%s read Error.";

}  // namespace

// thread_ is the last member declared, so everything loop() touches is constructed before the
// thread starts.
FileReader::FileReader(const PackTable& packs, FileAccess& files)
    : packs_(packs), files_(files), thread_([this] { loop(); }) {}

FileReader::~FileReader() { stop(); }

void FileReader::stop() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  cv_.notify_all();
  // A read in progress is finished before the join returns. The joinable test lets the destructor
  // call stop() again after an explicit stop.
  if (thread_.joinable()) thread_.join();
}

bool FileReader::idle() const {
  std::lock_guard lock(mutex_);
  return !busy_;
}

int FileReader::read(const FileReadRequest& request, std::vector<std::uint8_t>& out,
                     ReportQueue& reports) {
  std::unique_lock lock(mutex_);
  if (quit_) return -3;
  request_ = &request;
  out_ = &out;
  reports_ = &reports;
  result_ = -3;  // what a request cut short by quitting answers
  pending_ = true;
  done_ = false;
  // The asker and the thread wait on the same condition variable, each with its own predicate.
  cv_.notify_all();
  cv_.wait(lock, [&] { return done_; });
  request_ = nullptr;
  out_ = nullptr;
  reports_ = nullptr;
  return result_;
}

void FileReader::loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    busy_ = false;
    cv_.wait(lock, [&] { return pending_ || quit_; });
    if (quit_) {
      // A request still waiting is answered, never left hanging.
      pending_ = false;
      done_ = true;
      cv_.notify_all();
      return;
    }
    busy_ = true;
    pending_ = false;
    const FileReadRequest& request = *request_;
    auto& out = *out_;
    auto& reports = *reports_;
    // Reading without the mutex lets idle() and stop() take it meanwhile.
    lock.unlock();
    // The asker waits on done_, so the request area is ours until then.
    int r = request.type == FileReadRequest::Type::pack
                ? packs_.read_entry(request.hit, request.name, out, reports, reports)
                : read_loose(request.name, out, reports);
    lock.lock();
    result_ = r;
    done_ = true;
    cv_.notify_all();
  }
}

int FileReader::read_loose(const std::string& name, std::vector<std::uint8_t>& out,
                           ReportQueue& reports) {
  out.clear();
  auto file = files_.open(name);
  if (!file) {
    reports.message(notice_text(kOpenFailed, name));
    return -3;
  }
  if (file->size() > kMaxGameFileBytes) {
    reports.message(notice_text(kNoMemory));
    return -3;
  }
  try {
    out.resize(static_cast<std::size_t>(file->size()));
  } catch (const std::bad_alloc&) {
    reports.message(notice_text(kNoMemory));
    return -3;
  }
  if (!file->read_at(0, out)) {
    // resize has filled out with zeros and the read may have overwritten part of them, so a
    // failure must not leave those bytes behind.
    out.clear();
    reports.message(notice_text(kShortRead, name));
    return -3;
  }
  return 0;
}

}  // namespace kivra
