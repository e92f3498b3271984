/*
 * Packs BGRA pixels into a header followed by two independently stored parts, and can damage such
 * a file on purpose. write_kcg checks the size and the split, hands each part to store_part, which
 * picks the compressor, and then writes a header with the plain and stored sizes of both.
 * damage_kcg works on the finished bytes, where stored_range reads the sizes back from the header
 * to find a part.
 */
#include "tools/kcg/kcg_writer.h"

#include <snappy-c.h>
#include <webp/encode.h>
#include <zlib.h>

#include <algorithm>
#include <memory>

#include "base/byte_cursor.h"
#include "base/byte_writer.h"

namespace kivra::kcg_writer {

namespace {

namespace layout = decoders::kcg;

std::vector<std::uint8_t> zlib_part(std::span<const std::uint8_t> in, int level) {
  // compressBound gives the worst-case size, so the buffer is large enough; compress2 then
  // replaces len with the real size and the buffer is cut to it.
  uLongf len = compressBound(static_cast<uLong>(in.size()));
  std::vector<std::uint8_t> out(len);
  if (compress2(out.data(), &len, in.data(), static_cast<uLong>(in.size()), level) != Z_OK)
    throw std::runtime_error("zlib compression failed");
  out.resize(len);
  return out;
}

std::vector<std::uint8_t> snappy_part(std::span<const std::uint8_t> in) {
  std::size_t len = snappy_max_compressed_length(in.size());
  std::vector<std::uint8_t> out(len);
  if (snappy_compress(reinterpret_cast<const char*>(in.data()), in.size(),
                      reinterpret_cast<char*>(out.data()), &len) != SNAPPY_OK)
    throw std::runtime_error("snappy compression failed");
  out.resize(len);
  return out;
}

// Lossless and exact, so that even the colour of transparent pixels survives.
std::vector<std::uint8_t> webp_part(std::span<const std::uint8_t> in, std::int32_t width,
                                    std::int32_t rows) {
  WebPConfig config;
  if (!WebPConfigInit(&config)) throw std::runtime_error("WebP configuration failed");
  config.lossless = 1;
  config.exact = 1;
  // In lossless mode method and quality set the compression effort, so the decoded pixels do not
  // depend on them.
  config.method = 1;
  config.quality = 50;
  WebPPicture picture;
  if (!WebPPictureInit(&picture)) throw std::runtime_error("WebP picture failed");
  auto free_picture = [](WebPPicture* p) { WebPPictureFree(p); };
  // The two owners release libwebp's memory also when a line below throws. The encoded bytes are
  // copied into the returned vector before the writer is cleared.
  std::unique_ptr<WebPPicture, decltype(free_picture)> picture_owner(&picture, free_picture);
  picture.use_argb = 1;
  picture.width = width;
  picture.height = rows;
  if (!WebPPictureImportBGRA(&picture, in.data(), width * 4))
    throw std::runtime_error("WebP import failed");
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  auto clear_writer = [](WebPMemoryWriter* w) { WebPMemoryWriterClear(w); };
  std::unique_ptr<WebPMemoryWriter, decltype(clear_writer)> writer_owner(&writer, clear_writer);
  picture.writer = WebPMemoryWrite;
  picture.custom_ptr = &writer;
  if (!WebPEncode(&config, &picture)) throw std::runtime_error("WebP encoding failed");
  return std::vector<std::uint8_t>(writer.mem, writer.mem + writer.size);
}

std::vector<std::uint8_t> store_part(Storage storage, std::span<const std::uint8_t> in,
                                     std::int32_t width, std::int32_t rows, int zlib_level) {
  // A split at 0 or at the full height leaves one part empty. It is stored as zero bytes, since a
  // WebP picture needs at least one row and zlib would still emit a stream.
  if (in.empty()) return {};
  switch (storage) {
    case Storage::raw: return {in.begin(), in.end()};
    case Storage::zlib: return zlib_part(in, zlib_level);
    case Storage::snappy: return snappy_part(in);
    case Storage::webp: return webp_part(in, width, rows);
  }
  throw std::invalid_argument("unknown storage type");
}

std::int32_t to_i32(std::size_t n) {
  if (n > static_cast<std::size_t>(INT32_MAX)) throw std::invalid_argument("part too large");
  return static_cast<std::int32_t>(n);
}

// Stored bytes of part n (1 or 2), read from the file's own header.
std::pair<std::size_t, std::size_t> stored_range(const std::vector<std::uint8_t>& file, int n) {
  ByteCursor c(file);
  c.seek(layout::kOffPart1Stored);
  std::size_t c1 = static_cast<std::size_t>(std::max(0, c.i32()));
  c.seek(layout::kOffPart2Stored);
  std::size_t c2 = static_cast<std::size_t>(std::max(0, c.i32()));
  // Part 2 begins straight after the stored bytes of part 1, so its start depends on part 1's size
  // field.
  std::size_t start = layout::kHeaderBytes + (n == 2 ? c1 : 0);
  return {start, n == 2 ? c2 : c1};
}

}  // namespace

std::vector<std::uint8_t> write_kcg(std::int32_t width, std::int32_t height,
                                    std::span<const std::uint8_t> bgra,
                                    const KcgWriteOptions& options) {
  if (width < 1 || height < 1) throw std::invalid_argument("picture size must be at least 1 x 1");
  const std::size_t row_bytes = static_cast<std::size_t>(width) * 4;
  if (bgra.size() != row_bytes * static_cast<std::size_t>(height))
    throw std::invalid_argument("pixel count does not match the size");
  // Part 1 gets the odd row: a height of 5 splits into 3 and 2. Adding the remainder, instead of
  // halving height + 1, avoids overflow at the largest int32.
  const std::int32_t split = options.split_row.value_or(height / 2 + height % 2);
  if (split < 0 || split > height) throw std::invalid_argument("split row outside the picture");

  const std::size_t d1 = row_bytes * static_cast<std::size_t>(split);
  const auto part1 = bgra.first(d1);
  const auto part2 = bgra.subspan(d1);
  const auto s1 = store_part(options.storage, part1, width, split, options.zlib_level);
  const auto s2 = store_part(options.storage, part2, width, height - split, options.zlib_level);

  ByteWriter w;
  w.raw(std::span<const std::uint8_t>(layout::kMagic));
  w.i32(width);
  w.i32(height);
  w.i32(0);
  w.i32(static_cast<std::int32_t>(options.storage));
  w.zeros(12);
  w.i32(to_i32(part1.size()));
  w.i32(to_i32(s1.size()));
  w.zeros(8);
  w.i32(to_i32(part2.size()));
  w.i32(to_i32(s2.size()));
  w.raw(s1);
  w.raw(s2);
  return w.take();
}

void damage_kcg(std::vector<std::uint8_t>& file, const KcgDamage& damage) {
  // Spoiling comes first because it relies on the size fields, which the next step may overwrite.
  // The range is clamped to the file, so a size that reaches past the end causes no write outside
  // it.
  if (damage.spoil_part == 1 || damage.spoil_part == 2) {
    auto [start, len] = stored_range(file, damage.spoil_part);
    start = std::min(start, file.size());
    len = std::min(len, file.size() - start);
    std::fill_n(file.begin() + static_cast<std::ptrdiff_t>(start), len, 0xFF);
  }
  // Each value overwrites four bytes, lowest first; at() throws std::out_of_range for an offset
  // past the end.
  for (const auto& [offset, value] : damage.fields)
    for (int i = 0; i < 4; ++i)
      file.at(offset + i) = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i));
  if (damage.truncate_to && *damage.truncate_to < file.size()) file.resize(*damage.truncate_to);
}

}  // namespace kivra::kcg_writer
