#include "resources/image_loading.h"

#include <chrono>

namespace kivra {

int find_image(Loader& loader, const ImageCache& cache, std::string_view name, ImageSource& out) {
  out = ImageSource{};
  if (name.empty()) return 0;
  int r = loader.resolve_with_fallback(out.record, out.name, name, kImageClass);
  if (r < 0) return -1;
  if (r == 1) return 0;  // a missing image is drawn as the placeholder
  if (!is_image_kind(out.record.kind)) return kNotAnImage;
  if (auto cached = cache.copy(out.name)) {
    out.what = ImageSource::What::cached;
    out.image = std::move(*cached);
    return 0;
  }
  if (loader.load(out.record, out.name, true, false) != 0) return 1;
  out.what = ImageSource::What::bytes;
  return 0;
}

bool Preloader::process_one() {
  auto request = cache_.peek_preload();
  if (!request) return false;
  LoadRecord record;
  std::string found;
  if (loader_.resolve_with_fallback(record, found, request->name, kImageClass) == 0 &&
      is_image_kind(record.kind)) {
    auto holder = cache_.category_of(found);
    if (holder == request->category) {
      cache_.touch(request->category, found);
    } else if (!holder && loader_.load(record, found, false, false) == 0) {
      if (auto image = decode_(record)) cache_.insert(request->category, found, std::move(*image));
    }
  }
  // Popped whatever the outcome, so a request that failed is not tried again.
  cache_.pop_preload();
  return true;
}

void Preloader::start() {
  std::lock_guard lock(mutex_);
  if (thread_.joinable()) return;
  stop_ = false;
  thread_ = std::thread([this] {
    std::unique_lock lock(mutex_);
    while (!stop_) {
      // Released during the work so that stop() can set the flag without waiting for a read or
      // decode.
      lock.unlock();
      bool worked = process_one();
      lock.lock();
      wake_.wait_for(lock, std::chrono::milliseconds(worked ? 3 : 20), [&] { return stop_; });
    }
  });
}

void Preloader::stop() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  // Joined with mutex_ free, since the thread must take it again to see stop_ and leave.
  if (thread_.joinable()) thread_.join();
}

}  // namespace kivra
