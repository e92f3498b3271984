#include "resources/image_cache.h"

#include "resources/game_names.h"

#include <algorithm>

namespace kivra {

std::optional<CachedImage> ImageCache::copy(std::string_view name) const {
  std::lock_guard lock(lock_);
  // Categories are searched from 0 up, so a name held in two gives the image of the lower one.
  for (const auto& category : categories_)
    for (const auto& slot : category)
      if (names_equal(slot.name, name)) return slot.image;
  return std::nullopt;
}

std::optional<int> ImageCache::category_of(std::string_view name) const {
  std::lock_guard lock(lock_);
  for (int c = 0; c < kCategories; ++c)
    for (const auto& slot : categories_[c])
      if (names_equal(slot.name, name)) return c;
  return std::nullopt;
}

bool ImageCache::touch(int category, std::string_view name) {
  if (category < 0 || category >= kCategories) return false;
  std::lock_guard lock(lock_);
  auto& slots = categories_[category];
  auto it = std::find_if(slots.begin(), slots.end(),
                         [&](const Slot& s) { return names_equal(s.name, name); });
  if (it == slots.end()) return false;
  // Shifts the newer slots one place down: touching a in a, b, c leaves b, c, a.
  std::rotate(it, it + 1, slots.end());
  return true;
}

void ImageCache::insert(int category, std::string name, CachedImage image) {
  if (category < 0 || category >= kCategories) return;
  std::lock_guard lock(lock_);
  auto& slots = categories_[category];
  auto it = std::find_if(slots.begin(), slots.end(),
                         [&](const Slot& s) { return names_equal(s.name, name); });
  // Erasing the old entry first means that replacing a name in a full category drops no other
  // image: 128 slots become 127 before the size test.
  if (it != slots.end()) slots.erase(it);
  if (slots.size() >= kSlots) slots.erase(slots.begin());
  slots.push_back({std::move(name), std::move(image)});
}

std::vector<std::string> ImageCache::names(int category) const {
  std::vector<std::string> out;
  if (category < 0 || category >= kCategories) return out;
  std::lock_guard lock(lock_);
  for (const auto& s : categories_[category]) out.push_back(s.name);
  return out;
}

bool ImageCache::request_preload(int category, std::string_view name) {
  if (category < 0 || category >= kCategories || name.size() > kMaxGameNameBytes) return false;
  std::lock_guard lock(lock_);
  if (ring_.size() >= kRing) return false;
  ring_.push_back({category, std::string(name)});
  return true;
}

std::optional<PreloadRequest> ImageCache::peek_preload() const {
  std::lock_guard lock(lock_);
  if (ring_.empty()) return std::nullopt;
  return ring_.front();
}

void ImageCache::pop_preload() {
  std::lock_guard lock(lock_);
  if (!ring_.empty()) ring_.pop_front();
}

std::size_t ImageCache::pending_preloads() const {
  std::lock_guard lock(lock_);
  // A request that was peeked but not yet popped is still counted.
  return ring_.size();
}

}  // namespace kivra
