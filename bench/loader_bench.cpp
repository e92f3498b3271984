// The loader's overheads against doing the same work directly in the same
// run: a small file read through the file reader thread against opening and
// reading it on the calling thread (the hand-off cost) and against the same
// read handed to a bare thread with one mutex and condition variable (what
// the loader adds to a minimal hand-off), and a cache-hit copy of a decoded
// screen-sized image against a plain copy of its bytes.
#include "base/report.h"
#include "resources/image_cache.h"
#include "resources/loader.h"
#include "resources/memory_file.h"
#include "resources/notices.h"
#include "resources/pack_table.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace kivra;

template <class F>
double seconds(F&& f) {
  auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

class OneFolder : public FileAccess {
public:
  std::map<std::string, std::shared_ptr<const std::vector<std::uint8_t>>> files;
  std::optional<std::vector<FolderItem>> list(std::string_view) override { return std::vector<FolderItem>{}; }
  std::unique_ptr<RandomAccessFile> open(std::string_view path) override {
    auto it = files.find(std::string(path));
    if (it == files.end()) return nullptr;
    return std::make_unique<MemoryFile>(it->second);
  }
  bool is_file(std::string_view path) override { return files.count(std::string(path)) != 0; }
};

// The smallest hand-off of a read to another thread: one request slot, one
// mutex, one condition variable for both directions.
class BareHandOff {
public:
  explicit BareHandOff(FileAccess& files) : files_(files), thread_([this] { loop(); }) {}
  ~BareHandOff() {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  std::size_t read(const std::string& name) {
    std::unique_lock lock(mutex_);
    name_ = &name;
    pending_ = true;
    done_ = false;
    cv_.notify_all();
    cv_.wait(lock, [&] { return done_; });
    return data_.size();
  }

private:
  void loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
      cv_.wait(lock, [&] { return pending_ || quit_; });
      if (quit_) return;
      pending_ = false;
      lock.unlock();
      auto f = files_.open(*name_);
      std::vector<std::uint8_t> data(f->size());
      f->read_at(0, data);
      lock.lock();
      data_ = std::move(data);
      done_ = true;
      cv_.notify_all();
    }
  }
  FileAccess& files_;
  std::mutex mutex_;
  std::condition_variable cv_;
  const std::string* name_ = nullptr;
  std::vector<std::uint8_t> data_;
  bool pending_ = false, done_ = false, quit_ = false;
  std::thread thread_;
};

}  // namespace

int main() {
  RecordingReporter reporter;
  NullNotices notices;
  OneFolder folder;
  folder.files["kvbin\\small.kbn"] = std::make_shared<std::vector<std::uint8_t>>(256, 7);
  PackTable packs(PackSettings::defaults(), reporter, notices);
  packs.open({});
  Loader loader(packs, folder, reporter, notices);

  constexpr int kRounds = 20000;
  LoadRecord record;
  loader.resolve(record, "kvbin\\small.kbn");
  std::size_t sink = 0;
  double t_thread = seconds([&] {
    for (int i = 0; i < kRounds; ++i) {
      loader.load(record, "kvbin\\small.kbn", true, false);
      sink += record.data.size();
    }
  });
  double t_direct = seconds([&] {
    for (int i = 0; i < kRounds; ++i) {
      auto f = folder.open("kvbin\\small.kbn");
      std::vector<std::uint8_t> data(f->size());
      f->read_at(0, data);
      sink += data.size();
    }
  });
  double t_bare = 0;
  {
    BareHandOff bare(folder);
    const std::string name = "kvbin\\small.kbn";
    t_bare = seconds([&] {
      for (int i = 0; i < kRounds; ++i) sink += bare.read(name);
    });
  }
  std::printf("BENCH file_thread_handoff %.1f us\n", (t_thread - t_direct) * 1e6 / kRounds);
  std::printf("RATIO file_thread_vs_direct_small_read %.3f\n", t_direct / t_thread);
  std::printf("RATIO file_thread_vs_bare_handoff %.2f\n", t_bare / t_thread);

  ImageCache cache;
  CachedImage image;
  image.width = 1280;
  image.height = 720;
  image.pixels.assign(std::size_t(1280) * 4 * 721 + 4, 0x5A);
  for (int i = 0; i < 128; ++i) {
    CachedImage small;
    small.pixels.assign(16, 0);
    cache.insert(0, "cg\\filler" + std::to_string(i), small);
  }
  cache.insert(1, "bg\\screen.png", image);
  double best_hit = 1e9, best_copy = 1e9;
  for (int round = 0; round < 20; ++round) {
    best_hit = std::min(best_hit, seconds([&] { sink += cache.copy("bg\\screen.png")->pixels.size(); }));
    best_copy = std::min(best_copy, seconds([&] {
      std::vector<std::uint8_t> copy(image.pixels.size());
      std::memcpy(copy.data(), image.pixels.data(), copy.size());
      sink += copy[copy.size() / 2];
    }));
  }
  std::printf("BENCH image_cache_hit_copy %.0f us\n", best_hit * 1e6);
  std::printf("RATIO image_cache_hit_vs_memcpy %.2f\n", best_copy / best_hit);
  return sink ? 0 : 1;
}
