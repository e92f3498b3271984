// The `.kcg` writer's layout and the decoder's reading of it: every storage
// type and split, the two-job hook, and the checks that refuse damaged files.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "base/byte_cursor.h"
#include "graphics/decoders/kcg_decoder.h"
#include "graphics/decoders/kcg_format.h"
#include "graphics/decoders/messages.h"
#include "tests/decoders/test_images.h"
#include "tools/kcg/kcg_writer.h"

namespace kivra::decoders {
namespace {

using kcg_writer::KcgDamage;
using kcg_writer::Storage;
using kcg_writer::write_kcg;
using test::Bytes;

// The round-trip and two-job tests loop over this list, so a storage type added to the writer is
// covered by them only once it is added here too.
constexpr Storage kAllStorage[] = {Storage::raw, Storage::zlib, Storage::snappy, Storage::webp};

// Reads a header field as a signed 32-bit integer at a byte offset; the bytes 3, 0, 0, 0 read as
// 3.
std::int32_t field(const Bytes& b, std::size_t at) {
  ByteCursor c(b);
  c.seek(at);
  return c.i32();
}

TEST(KcgWriter, LaysOutTheHeaderByteForByte) {
  auto pic = test::pattern_picture(3, 3);
  Bytes f = write_kcg(3, 3, pic.pixels, {.storage = Storage::raw});
  // 56 header bytes, then 3 x 3 pixels at 4 bytes each.
  ASSERT_EQ(f.size(), 56u + 36);
  const Bytes want_head = {'K', 'C', 'G', 0, 3, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_TRUE(std::equal(want_head.begin(), want_head.end(), f.begin()));
  for (std::size_t at : {20u, 24u, 28u, 40u, 44u}) EXPECT_EQ(field(f, at), 0) << at;
  // The default split is ceil(H / 2): two rows, then one.
  EXPECT_EQ(field(f, kcg::kOffPart1Decoded), 24);
  EXPECT_EQ(field(f, kcg::kOffPart1Stored), 24);
  EXPECT_EQ(field(f, kcg::kOffPart2Decoded), 12);
  EXPECT_EQ(field(f, kcg::kOffPart2Stored), 12);
  // Raw parts are stored unchanged and back to back, so together they equal the whole pixel buffer
  // whatever the split.
  EXPECT_TRUE(std::equal(pic.pixels.begin(), pic.pixels.end(), f.begin() + 56));

  // Splitting at row 1 gives parts of one and two rows, 12 and 24 decoded bytes. The stored sizes
  // depend on the compressor, so only their sum is checked against the file size.
  Bytes z = write_kcg(3, 3, pic.pixels, {.storage = Storage::snappy, .split_row = 1});
  EXPECT_EQ(field(z, kcg::kOffStorage), 2);
  EXPECT_EQ(field(z, kcg::kOffPart1Decoded), 12);
  EXPECT_EQ(field(z, kcg::kOffPart2Decoded), 24);
  EXPECT_EQ(z.size(), 56u + field(z, kcg::kOffPart1Stored) + field(z, kcg::kOffPart2Stored));

  // Five bytes cannot hold a 3x3 picture, and row 4 lies past its height. A split equal to the
  // height is legal and leaves the second part empty.
  EXPECT_THROW(write_kcg(3, 3, Bytes(5), {}), std::invalid_argument);
  EXPECT_THROW(write_kcg(3, 3, pic.pixels, {.split_row = 4}), std::invalid_argument);
}

TEST(KcgDecoder, EveryStorageAndSplitReadsBackExactly) {
  for (Storage s : kAllStorage) {
    for (int h : {1, 2, 7}) {
      // No split means the default half. Split 0 empties the first part and split h the second;
      // with h = 1 the default, ceil(1 / 2) = 1, empties the second part as well.
      for (std::optional<std::int32_t> split : {std::optional<std::int32_t>{}, std::optional<std::int32_t>{0},
                                                std::optional<std::int32_t>{h}}) {
        SCOPED_TRACE(testing::Message() << "storage " << static_cast<int>(s) << " h " << h << " split "
                                        << split.value_or(-1));
        auto pic = test::pattern_picture(5, h, true);
        auto r = decode_kcg(write_kcg(5, h, pic.pixels, {.storage = s, .split_row = split}), "a.kcg");
        ASSERT_TRUE(r.ok()) << r.status.text;
        EXPECT_TRUE(r.has_alpha);
        EXPECT_EQ(test::first_difference(test::picture_of(r), test::normalised(pic)), "");
      }
    }
  }
}

TEST(KcgDecoder, PartsGoThroughTheTwoJobHookWithTheSameResult) {
  auto pic = test::pattern_picture(64, 50, true);
  for (Storage s : kAllStorage) {
    Bytes f = write_kcg(64, 50, pic.pixels, {.storage = s});
    auto alone = decode_kcg(f, "a.kcg");
    std::atomic<int> calls = 0;
    KcgOptions parallel;
    // Runs one job on a new thread and the other on the caller's, and joins before returning, so
    // both parts are finished when the decoder gets control back.
    parallel.run_two_jobs = [&](const std::function<void()>& a, const std::function<void()>& b) {
      ++calls;
      std::thread t(b);
      a();
      t.join();
    };
    auto together = decode_kcg(f, "a.kcg", parallel);
    ASSERT_TRUE(alone.ok() && together.ok());
    // Both parts are handed over in a single call, not one call per part.
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(alone.pixels, together.pixels);
  }
}

TEST(KcgDecoder, SpoiledPartGivesItsUncompressStatus) {
  auto pic = test::pattern_picture(16, 16);
  for (Storage s : {Storage::zlib, Storage::snappy}) {
    for (int part : {1, 2}) {
      Bytes f = write_kcg(16, 16, pic.pixels, {.storage = s});
      // Each part has its own message, so damaging them in turn shows that the failure is
      // attributed to the right one.
      kcg_writer::damage_kcg(f, {.spoil_part = part});
      auto r = decode_kcg(f, "bad.kcg");
      ASSERT_EQ(r.status.kind, DecodeStatus::Kind::box);
      EXPECT_EQ(r.status.text, part == 1 ? kBoxUncompressPart1 : kBoxUncompressPart2);
      // The decoder keeps no state: the next file, into the same buffer, reads.
      Bytes good = write_kcg(16, 16, pic.pixels, {.storage = s});
      // The buffer comes from the failed decode, so whatever it left there must not show in the
      // next picture.
      auto next = decode_kcg(good, "good.kcg", {}, std::move(r.pixels));
      ASSERT_TRUE(next.ok());
      EXPECT_EQ(test::first_difference(test::picture_of(next), pic), "");
    }
  }
  Bytes w = write_kcg(16, 16, pic.pixels, {.storage = Storage::webp});
  kcg_writer::damage_kcg(w, {.spoil_part = 2});
  // For WebP only the failure is required, not a particular status or text.
  EXPECT_FALSE(decode_kcg(w, "bad.kcg").ok());
}

TEST(KcgDecoder, CountsThatDoNotFitAreAFileCheckError) {
  const int w = 4, h = 4;
  auto pic = test::pattern_picture(w, h);
  struct Case {
    const char* what;
    Storage storage;
    KcgDamage damage;
  };
  // With the default split, this 4x4 picture has two parts of two rows, 32 decoded bytes each and
  // 64 in all. The cases below break those numbers.
  const std::size_t d1 = kcg::kOffPart1Decoded, c1 = kcg::kOffPart1Stored;
  const std::size_t d2 = kcg::kOffPart2Decoded, c2 = kcg::kOffPart2Stored;
  // Each case spoils one relation. A first part of 20 bytes is not a whole number of 16-byte rows;
  // 32 + 64 exceeds the picture's 64 bytes; two stored counts of 0x7FFFFFFF overflow a 32-bit sum.
  // The raw case with 48 in both fields keeps stored equal to decoded, so only 48 + 32 > 64 can
  // refuse it. The magic differs from the right one in its first byte alone.
  const Case cases[] = {
      {"magic", Storage::raw, {.fields = {{0, 0x0047434A}}}},
      {"header cut", Storage::zlib, {.truncate_to = 40}},
      {"parts cut", Storage::zlib, {.truncate_to = 60}},
      {"stored past the end", Storage::snappy, {.fields = {{c2, 100000}}}},
      {"huge stored counts", Storage::zlib, {.fields = {{c1, 0x7FFFFFFF}, {c2, 0x7FFFFFFF}}}},
      {"negative decoded", Storage::zlib, {.fields = {{d1, -16}}}},
      {"negative stored", Storage::zlib, {.fields = {{c1, -1}}}},
      {"decoded past the picture", Storage::zlib, {.fields = {{d2, 64}}}},
      {"split inside a row", Storage::zlib, {.fields = {{d1, 20}}}},
      {"raw stored differs", Storage::raw, {.fields = {{c1, 16}}}},
      {"raw decoded past the picture", Storage::raw, {.fields = {{d1, 48}, {c1, 48}}}},
      {"webp part of another width", Storage::webp, {.fields = {{4, 8}}}},
      {"webp rows do not fill the part", Storage::webp, {.fields = {{d2, 16}}}},
  };
  for (const auto& c : cases) {
    Bytes f = write_kcg(w, h, pic.pixels, {.storage = c.storage});
    kcg_writer::damage_kcg(f, c.damage);
    auto r = decode_kcg(f, "bad.kcg");
    ASSERT_EQ(r.status.kind, DecodeStatus::Kind::box) << c.what << " " << r.status.number;
    EXPECT_EQ(r.status.text, kBoxFileCheckError) << c.what;
  }
}

// Rows no part reaches, a stream that yields less than its part, and an
// unknown storage type all leave transparent pixels, never stale ones.
TEST(KcgDecoder, UnreachedBytesAreTransparent) {
  const int w = 4;
  auto pic = test::pattern_picture(w, 3);
  // The 0xAA fill makes any byte the decoder fails to write visible. The buffer is also larger
  // than the pictures decoded into it.
  auto dirty = [] { return std::vector<std::uint8_t>(pixel_buffer_bytes(4, 8), 0xAA); };

  // A picture one row taller than its parts.
  Bytes taller = write_kcg(w, 3, pic.pixels, {.storage = Storage::zlib});
  // The parts still hold rows 0 to 2, so row 3 belongs to neither.
  kcg_writer::damage_kcg(taller, {.fields = {{kcg::kOffHeight, 4}}});
  auto r = decode_kcg(taller, "t.kcg", {}, dirty());
  ASSERT_TRUE(r.ok());
  for (int x = 0; x < w; ++x) {
    EXPECT_EQ(r.pixel(x, 2), pic.at(x, 2));
    EXPECT_EQ(r.pixel(x, 3), kTransparentFiller);
  }

  // The first part claims two rows but its stream holds one.
  Bytes shorter = write_kcg(w, 3, pic.pixels, {.storage = Storage::snappy, .split_row = 1});
  // The extra row makes room for the next patch: the parts will claim 32 + 32 = 64 bytes, which
  // fits four rows but not three.
  kcg_writer::damage_kcg(shorter, {.fields = {{kcg::kOffHeight, 4}}});
  Bytes patched = shorter;
  kcg_writer::damage_kcg(patched, {.fields = {{kcg::kOffPart1Decoded, 2 * w * 4}}});
  // The second part now starts a row later, so it lands on rows 2-3.
  auto s = decode_kcg(patched, "s.kcg", {}, dirty());
  // A stream shorter than its part is not an error here. Row 1 is the gap it leaves, and source
  // rows 1 and 2 move down to rows 2 and 3.
  ASSERT_TRUE(s.ok()) << s.status.text;
  for (int x = 0; x < w; ++x) {
    EXPECT_EQ(s.pixel(x, 0), pic.at(x, 0));
    EXPECT_EQ(s.pixel(x, 1), kTransparentFiller);
    EXPECT_EQ(s.pixel(x, 2), pic.at(x, 1));
    EXPECT_EQ(s.pixel(x, 3), pic.at(x, 2));
  }

  Bytes unknown = write_kcg(w, 3, pic.pixels, {.storage = Storage::zlib});
  // An unknown type still decodes successfully, with nothing drawn, unlike the damaged counts
  // above.
  kcg_writer::damage_kcg(unknown, {.fields = {{kcg::kOffStorage, 7}}});
  auto u = decode_kcg(unknown, "u.kcg", {}, dirty());
  ASSERT_TRUE(u.ok());
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < w; ++x) EXPECT_EQ(u.pixel(x, y), kTransparentFiller);
}

// The file itself is intact; the option alone causes the refusal, which has its own message rather
// than the file check error.
TEST(KcgDecoder, WebpStorageNeedsTheWebpSwitch) {
  auto pic = test::pattern_picture(4, 4);
  auto r = decode_kcg(write_kcg(4, 4, pic.pixels, {.storage = Storage::webp}), "w.kcg", {.webp_supported = false});
  ASSERT_EQ(r.status.kind, DecodeStatus::Kind::box);
  EXPECT_EQ(r.status.text, kBoxWebpUnsupported);
}

}  // namespace
}  // namespace kivra::decoders
