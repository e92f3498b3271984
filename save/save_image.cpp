#include "save/save_image.h"

#include <algorithm>
#include <cstring>

#include "save/save_messages.h"
#include "save/save_record.h"

namespace kivra::save {
namespace {

void write_header(std::vector<std::uint8_t>& out) {
  out.assign(first_block_offset, 0);
  std::memcpy(out.data(), image_magic, 4);
  put_u32(out, 4, image_version);
  put_u32(out, 12, index_capacity);
}

// Appends block `number` with its record; false when its offset would not
// fit the index.
bool append_block(std::vector<std::uint8_t>& out, std::uint32_t number, std::span<const std::uint8_t> record) {
  if (out.size() + block_number_bytes + record.size() > max_image_bytes) return false;
  put_u32(out, index_offset + 4 * (number - 1), static_cast<std::uint32_t>(out.size()));
  append_u32(out, number);
  out.insert(out.end(), record.begin(), record.end());
  return true;
}

}  // namespace

Failure read_image(std::span<const std::uint8_t> image, std::string_view source_name, ImageIndex& out) {
  out = ImageIndex{};
  if (image.size() < 4 || std::memcmp(image.data(), image_magic, 4) != 0)
    return Fault::report(msg::not_a_save, {std::string(source_name)});
  if (image.size() < 8 || get_u32(image, 4) != image_version) return Fault::report(msg::other_version);
  if (image.size() < first_block_offset || image.size() > max_image_bytes) return Fault::report(msg::damaged);
  if (get_u32(image, 12) != index_capacity) return Fault::report(msg::damaged);
  out.count = get_u32(image, 8);
  if (out.count > index_capacity) return Fault::report(msg::damaged);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> extents;
  for (std::uint32_t k = 1; k <= index_capacity; ++k) {
    const std::uint32_t offset = get_u32(image, index_offset + 4 * (k - 1));
    if (offset == 0) continue;
    if (offset < first_block_offset || offset >= image.size() ||
        image.size() - offset < block_number_bytes + record_header_bytes)
      return Fault::report(msg::damaged);
    const std::uint32_t number = get_u32(image, offset);
    if (number > max_data_number) return Fault::box(bad_data_number_box(number));
    if (number != k) return Fault::report(msg::damaged);
    RecordView r;
    if (Failure f = read_record(image.subspan(offset + block_number_bytes), r)) return f;
    out.offsets[k - 1] = offset;
    out.ends[k - 1] = static_cast<std::uint32_t>(offset + block_number_bytes + r.total());
    extents.emplace_back(offset, out.ends[k - 1]);
  }
  if (extents.size() != out.count) return Fault::report(msg::damaged);
  std::sort(extents.begin(), extents.end());
  for (std::size_t i = 1; i < extents.size(); ++i)
    if (extents[i].first < extents[i - 1].second) return Fault::report(msg::damaged);
  return std::nullopt;
}

std::span<const std::uint8_t> block_record(std::span<const std::uint8_t> image, const ImageIndex& index,
                                           std::uint32_t number) {
  const std::uint32_t from = index.offsets[number - 1] + block_number_bytes;
  return image.subspan(from, index.ends[number - 1] - from);
}

Failure build_image(std::span<const std::uint8_t> old, const ImageIndex& old_index, const PreparedBlocks& blocks,
                    std::vector<std::uint8_t>& out) {
  const std::vector<std::uint32_t> numbers = blocks.numbers();
  const Failure too_big = Fault::report(msg::write_failed);
  std::uint32_t count = 0;
  if (old.empty()) {
    write_header(out);
    for (std::uint32_t n : numbers)
      if (!append_block(out, n, blocks.record(n))) return too_big;
    count = static_cast<std::uint32_t>(numbers.size());
  } else if (std::none_of(numbers.begin(), numbers.end(), [&](std::uint32_t n) { return old_index.has(n); })) {
    // Appending: the old image stays byte for byte.
    out.assign(old.begin(), old.end());
    for (std::uint32_t n : numbers)
      if (!append_block(out, n, blocks.record(n))) return too_big;
    count = old_index.count + static_cast<std::uint32_t>(numbers.size());
  } else {
    write_header(out);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> old_order;  // offset, number
    for (std::uint32_t k = 1; k <= index_capacity; ++k)
      if (old_index.has(k)) old_order.emplace_back(old_index.offsets[k - 1], k);
    std::sort(old_order.begin(), old_order.end());
    for (const auto& [offset, k] : old_order) {
      const auto record = blocks.in_use(k) ? std::span<const std::uint8_t>(blocks.record(k)) : block_record(old, old_index, k);
      if (!append_block(out, k, record)) return too_big;
    }
    count = old_index.count;
    for (std::uint32_t n : numbers) {
      if (old_index.has(n)) continue;
      if (!append_block(out, n, blocks.record(n))) return too_big;
      ++count;
    }
  }
  put_u32(out, 8, count);
  return std::nullopt;
}

}  // namespace kivra::save
