#pragma once
// The resource side of loading an image for a layer, and the preload thread
// that fills the image cache ahead of time. find_image resolves the name in
// the image class (a missing or empty name is the placeholder, which the
// caller draws, and no message), serves a cached copy when there is one, and
// otherwise reads the bytes for the caller to decode. Decoding and the
// placeholder picture are the graphics code's, so this unit stays below it.
#include "resources/image_cache.h"
#include "resources/loader.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

namespace kivra {

// Kind codes of images: .bmp .png .jpg .gif .psd .kcg .psb .webp.
constexpr bool is_image_kind(std::uint8_t kind) {
  return (kind >= 1 && kind <= 4) || (kind >= 7 && kind <= 10);
}

struct ImageSource {
  enum class What { placeholder, cached, bytes };
  What what = What::placeholder;
  CachedImage image;   // the cached copy (what == cached)
  LoadRecord record;   // the bytes and kind code to decode
  std::string name;    // the prepared name that was found
};

// Result of find_image when the file found is not an image: the caller
// reports 100030 with its command's name and the file name.
inline constexpr int kNotAnImage = -2;

// 0 found (out.what says how), 1 read failure, -1 refused name, kNotAnImage.
int find_image(Loader& loader, const ImageCache& cache, std::string_view name, ImageSource& out);

// Decodes file bytes into a cache image; nothing when they do not decode.
using ImageDecoder = std::function<std::optional<CachedImage>(const LoadRecord&)>;

class Preloader {
public:
  Preloader(Loader& loader, ImageCache& cache, ImageDecoder decode)
      : loader_(loader), cache_(cache), decode_(std::move(decode)) {}
  ~Preloader() { stop(); }
  Preloader(const Preloader&) = delete;
  Preloader& operator=(const Preloader&) = delete;

  // Runs the thread until stop(): 20 ms naps while the ring is empty, 3 ms
  // between requests so it never holds the loader for long.
  void start();
  void stop();

  // Works off the oldest request; false when the ring is empty. A name that
  // does not resolve, is not an image or is cached in another category is
  // dropped; one cached in its own category becomes its newest.
  bool process_one();

private:
  Loader& loader_;
  ImageCache& cache_;
  ImageDecoder decode_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace kivra
