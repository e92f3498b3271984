#pragma once
// Decoded images kept ready for the layer commands: four categories, each an
// ordered list of at most 128 slots from oldest to newest, and the ring of
// up to 1024 preload requests that the preload thread works through. Every
// operation takes the cache lock for its whole length, so a look-up and the
// copy of the pixels it found can never be split by an eviction.
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivra {

struct CachedImage {
  std::vector<std::uint8_t> pixels;  // BGRA rows plus the spare row and bytes
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint8_t kind = 0;   // kind code of the file it came from
  std::uint8_t flags = 0;  // the decoder's flag byte
};

struct PreloadRequest {
  int category = 0;
  std::string name;
};

class ImageCache {
public:
  static constexpr int kCategories = 4;
  static constexpr std::size_t kSlots = 128;
  static constexpr std::size_t kRing = 1024;

  // A copy of the image cached under name (folded compare) in any category.
  std::optional<CachedImage> copy(std::string_view name) const;
  // The category holding name, if any.
  std::optional<int> category_of(std::string_view name) const;
  // Moves a cached name to the newest end of its category; false if absent.
  bool touch(int category, std::string_view name);
  // Adds an image as the newest of its category, first dropping the oldest
  // when the category is full. A name already cached there is replaced.
  void insert(int category, std::string name, CachedImage image);
  // Names of a category, oldest first.
  std::vector<std::string> names(int category) const;

  // Queues a preload; false (dropped) when the ring is full, the category is
  // not 0..3 or the name is longer than 260 bytes.
  bool request_preload(int category, std::string_view name);
  // The oldest request, left in the ring until pop_preload().
  std::optional<PreloadRequest> peek_preload() const;
  void pop_preload();
  std::size_t pending_preloads() const;

private:
  struct Slot {
    std::string name;
    CachedImage image;
  };
  mutable std::mutex lock_;  // the cache lock; taken after the loader lock, never before
  std::array<std::vector<Slot>, kCategories> categories_;
  std::deque<PreloadRequest> ring_;
};

}  // namespace kivra
