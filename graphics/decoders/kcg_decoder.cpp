/*
 * Turns a two-part image file into one BGRA picture. Control runs from the magic check through the
 * header, the size and the counts to the buffer, so each part is already a bounded pair of spans
 * when decode_part sees it. The two decodes share no output bytes and no status slot, which lets a
 * runner overlap them. Bytes that neither part covers are cleared afterwards, and only then are
 * the two statuses turned into a result.
 */
#include "graphics/decoders/kcg_decoder.h"

#include <snappy-c.h>
#include <webp/decode.h>
#include <zlib.h>

#include <cstring>

#include "base/byte_cursor.h"
#include "graphics/decoders/kcg_format.h"
#include "graphics/decoders/messages.h"

namespace kivra::decoders {

namespace {

using kcg::Storage;

// Signed values exactly as the file gives them; nothing may be sized or indexed by them until
// image_size_ok and counts_fit have passed.
struct KcgHeader {
  std::int32_t width = 0, height = 0, storage = 0;
  std::int32_t decoded[2] = {0, 0};
  std::int32_t stored[2] = {0, 0};
};

KcgHeader read_header(std::span<const std::uint8_t> bytes) {
  ByteCursor c(bytes);
  KcgHeader h;
  auto at = [&](std::size_t off) {
    c.seek(off);
    return c.i32();
  };
  h.width = at(kcg::kOffWidth);
  h.height = at(kcg::kOffHeight);
  h.storage = at(kcg::kOffStorage);
  h.decoded[0] = at(kcg::kOffPart1Decoded);
  h.stored[0] = at(kcg::kOffPart1Stored);
  h.decoded[1] = at(kcg::kOffPart2Decoded);
  h.stored[1] = at(kcg::kOffPart2Stored);
  return h;
}

// A part as stored, and where it decodes to.
struct Part {
  std::span<const std::uint8_t> stored;
  std::span<std::uint8_t> decoded;
  bool empty() const { return stored.empty() && decoded.empty(); }
};

// A WebP part must be a picture as wide as the file, of whole rows filling
// exactly its decoded bytes.
bool webp_part_fits(const Part& p, std::int64_t width) {
  // An empty part has no stream for WebPGetInfo to read, so it passes here and decode_part skips
  // it too.
  if (p.empty()) return true;
  int w = 0, h = 0;
  if (!WebPGetInfo(p.stored.data(), p.stored.size(), &w, &h)) return false;
  return w == width && static_cast<std::int64_t>(h) * width * 4 ==
                           static_cast<std::int64_t>(p.decoded.size());
}

// The counts must describe parts that lie inside the file and the picture.
bool counts_fit(const KcgHeader& h, std::size_t file_size) {
  // Negative counts go first: decode_kcg later casts these to size_t, where -1 would become a huge
  // length.
  for (int i = 0; i < 2; ++i)
    if (h.decoded[i] < 0 || h.stored[i] < 0) return false;
  // The sums are done in 64 bits so that large counts cannot wrap. The remainder below needs a
  // width other than zero, hence image_size_ok runs earlier. At width 100 a row is 400 bytes: a
  // first part of 12000 is 30 rows, while 12002 is refused.
  const std::int64_t row_bytes = std::int64_t{h.width} * 4;
  if (std::int64_t{h.decoded[0]} + h.decoded[1] > row_bytes * h.height) return false;
  if (h.decoded[0] % row_bytes != 0) return false;
  if (static_cast<std::int64_t>(kcg::kHeaderBytes) + h.stored[0] + h.stored[1] >
      static_cast<std::int64_t>(file_size))
    return false;
  // The raw copy in decode_part takes its length from the stored span, so equal counts are what
  // keep it inside the decoded span.
  if (h.storage == static_cast<std::int32_t>(Storage::raw))
    return h.decoded[0] == h.stored[0] && h.decoded[1] == h.stored[1];
  return true;
}

// Decodes one part into its place; 0 on success. A stream that decodes to
// fewer bytes than the part holds leaves the rest transparent.
int decode_part(Storage storage, const Part& p, std::int32_t width) {
  if (p.empty()) return 0;
  std::size_t produced = p.decoded.size();
  int status = 0;
  switch (storage) {
    case Storage::raw:
      std::memcpy(p.decoded.data(), p.stored.data(), p.stored.size());
      break;
    case Storage::zlib: {
      // len goes in as the room available and comes back as the bytes written; the Snappy case
      // uses its len the same way.
      uLongf len = static_cast<uLongf>(p.decoded.size());
      status = uncompress(p.decoded.data(), &len, p.stored.data(), static_cast<uLong>(p.stored.size()));
      produced = len;
      break;
    }
    case Storage::snappy: {
      std::size_t len = p.decoded.size();
      status = snappy_uncompress(reinterpret_cast<const char*>(p.stored.data()), p.stored.size(),
                                 reinterpret_cast<char*>(p.decoded.data()), &len);
      produced = len;
      break;
    }
    case Storage::webp:
      if (!WebPDecodeBGRAInto(p.stored.data(), p.stored.size(), p.decoded.data(), p.decoded.size(),
                              width * 4))
        status = 1;
      break;
  }
  // A failed stream may have written some bytes already, so the whole part is cleared, not just
  // its tail.
  if (status != 0) produced = 0;
  std::memset(p.decoded.data() + produced, 0, p.decoded.size() - produced);
  // Whole pixels only; a pixel cut by the part's end is finished by the caller.
  normalise_transparent(p.decoded.first(p.decoded.size() / 4 * 4));
  return status;
}

}  // namespace

DecodedImage decode_kcg(std::span<const std::uint8_t> bytes, std::string_view name,
                        const KcgOptions& options, std::vector<std::uint8_t> recycled) {
  DecodedImage out;
  out.pixels = std::move(recycled);
  if (bytes.size() < kcg::kHeaderBytes || std::memcmp(bytes.data(), kcg::kMagic.data(), 4) != 0)
    return fail(out, DecodeStatus::box(kBoxFileCheckError));
  const KcgHeader h = read_header(bytes);
  if (!image_size_ok(h.width, h.height))
    return fail(out, DecodeStatus::report(kMsgImageTooLarge, name));
  if (!counts_fit(h, bytes.size())) return fail(out, DecodeStatus::box(kBoxFileCheckError));

  const bool known = h.storage >= 0 && h.storage <= 3;
  const Storage storage = static_cast<Storage>(h.storage);
  if (storage == Storage::webp && !options.webp_supported)
    return fail(out, DecodeStatus::box(kBoxWebpUnsupported));

  // The spans below point into out.pixels, so the buffer gets its final size first and must not be
  // resized while they are in use.
  size_picture(out, h.width, h.height);
  out.has_alpha = true;
  const std::size_t d1 = static_cast<std::size_t>(h.decoded[0]);
  const std::size_t d2 = static_cast<std::size_t>(h.decoded[1]);
  const std::size_t c1 = static_cast<std::size_t>(h.stored[0]);
  const std::size_t c2 = static_cast<std::size_t>(h.stored[1]);
  // With c1 = 1000, part 2 is read from byte 56 + 1000 = 1056 of the file and written from byte d1
  // of the picture.
  Part parts[2] = {
      {bytes.subspan(kcg::kHeaderBytes, c1), std::span(out.pixels).subspan(0, d1)},
      {bytes.subspan(kcg::kHeaderBytes + c1, c2), std::span(out.pixels).subspan(d1, d2)},
  };
  if (storage == Storage::webp && (!webp_part_fits(parts[0], h.width) || !webp_part_fits(parts[1], h.width)))
    return fail(out, DecodeStatus::box(kBoxFileCheckError));

  // A storage type we do not know leaves the whole picture transparent.
  const std::size_t covered = known ? d1 + d2 : 0;
  int status[2] = {0, 0};
  if (known) {
    // Both jobs capture locals by reference, so a runner must not return before both have
    // finished.
    auto first = [&] { status[0] = decode_part(storage, parts[0], h.width); };
    auto second = [&] { status[1] = decode_part(storage, parts[1], h.width); };
    if (options.run_two_jobs)
      options.run_two_jobs(first, second);
    else {
      first();
      second();
    }
  }
  auto picture = out.picture();
  std::memset(picture.data() + covered, 0, picture.size() - covered);
  // The first part ends on a row boundary, so only the end of the second can cut a pixel. With
  // covered = 4002 this starts at 4000, after the memset has filled that pixel's last two bytes.
  normalise_transparent(picture.subspan(covered / 4 * 4));

  // Part 1 is looked at first, so its message wins when both parts failed.
  for (int i = 0; i < 2; ++i) {
    if (status[i] == 0) continue;
    if (storage == Storage::webp) return fail(out, DecodeStatus::quiet("KCG WebP part damaged"));
    return fail(out, DecodeStatus::box(i == 0 ? kBoxUncompressPart1 : kBoxUncompressPart2));
  }
  return out;
}

}  // namespace kivra::decoders
