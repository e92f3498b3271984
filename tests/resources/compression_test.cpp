/*
 * Round-trips data through the zlib and Snappy wrappers and pins the result code for each kind of
 * failure. The length argument works both ways in all these calls: it goes in as the capacity of
 * the destination and comes out as the size written, so it is set again before each call. A
 * destination that is too small and a damaged stream must give different codes.
 */
#include "resources/compression.h"

#include "pack_test_support.h"

#include <gtest/gtest.h>

#include <thread>

namespace kivra::compression {
namespace {

// Half noise and half repeats, so the packed form has both literal and repeated stretches. A size
// of 1 gives a single 'k', as 1 / 2 is 0.
std::vector<std::uint8_t> sample(std::size_t n) {
  auto v = test::noise(n / 2);
  v.resize(n, 'k');  // a compressible tail
  return v;
}

std::vector<std::uint8_t> zlib_pack(const std::vector<std::uint8_t>& in, int level) {
  std::vector<std::uint8_t> out(zlib_compress_bound(in.size()));
  std::size_t len = out.size();
  // ASSERT_EQ can't be used in a function that returns a value, so a failure is recorded and the
  // helper goes on.
  EXPECT_EQ(zlib_compress(out.data(), len, in.data(), in.size(), level), kOk);
  out.resize(len);
  return out;
}

std::vector<std::uint8_t> snappy_pack(const std::vector<std::uint8_t>& in) {
  std::vector<std::uint8_t> out(snappy_max_compressed_length(in.size()));
  std::size_t len = out.size();
  EXPECT_EQ(snappy_compress(in.data(), in.size(), out.data(), len), kOk);
  out.resize(len);
  return out;
}

TEST(Compression, ZlibRoundTripsAtBothLevelsAndSizes) {
  for (std::size_t n : {0u, 1u, 24u, 5000u}) {
    for (int level : {1, 9}) {
      auto in = sample(n);
      auto packed = zlib_pack(in, level);
      std::vector<std::uint8_t> back(n);
      std::size_t len = back.size();
      ASSERT_EQ(zlib_uncompress(back.data(), len, packed.data(), packed.size()), kOk);
      EXPECT_EQ(len, n);
      EXPECT_EQ(back, in);
    }
  }
}

TEST(Compression, ZlibResultCodes) {
  auto in = sample(5000);
  auto packed = zlib_pack(in, 9);
  std::vector<std::uint8_t> back(in.size());

  // One byte short of the true size: the stream is intact, so the answer must be kTooSmall and not
  // kDamaged.
  std::size_t len = back.size() - 1;
  EXPECT_EQ(zlib_uncompress(back.data(), len, packed.data(), packed.size()), kTooSmall);

  auto cut = packed;
  cut.resize(cut.size() / 2);
  len = back.size();
  EXPECT_EQ(zlib_uncompress(back.data(), len, cut.data(), cut.size()), kDamaged);

  auto flipped = packed;
  flipped[0] ^= 0xFF;  // the stream header
  len = back.size();
  EXPECT_EQ(zlib_uncompress(back.data(), len, flipped.data(), flipped.size()), kDamaged);

  std::vector<std::uint8_t> tiny(4);
  len = tiny.size();
  EXPECT_EQ(zlib_compress(tiny.data(), len, in.data(), in.size(), 9), kTooSmall);
}

TEST(Compression, SnappyRoundTripAndResultCodes) {
  // More than the 64 KiB that Snappy compresses as one block, so the data spans two.
  auto in = sample(70000);
  auto packed = snappy_pack(in);
  // The length is read from the start of the stream, without unpacking it.
  ASSERT_EQ(snappy_uncompressed_length(packed.data(), packed.size()), in.size());

  std::vector<std::uint8_t> back(in.size());
  std::size_t len = back.size();
  ASSERT_EQ(snappy_uncompress(packed.data(), packed.size(), back.data(), len), kOk);
  EXPECT_EQ(len, in.size());
  EXPECT_EQ(back, in);

  len = back.size() - 1;
  // Snappy calls take the source first and the destination last, the reverse of the zlib ones.
  EXPECT_EQ(snappy_uncompress(packed.data(), packed.size(), back.data(), len), kTooSmall);

  auto cut = packed;
  cut.resize(cut.size() / 2);
  len = back.size();
  EXPECT_EQ(snappy_uncompress(cut.data(), cut.size(), back.data(), len), kDamaged);

  std::vector<std::uint8_t> small_dst(8);
  len = small_dst.size();
  EXPECT_EQ(snappy_compress(in.data(), in.size(), small_dst.data(), len), kTooSmall);
}

TEST(Compression, ConcurrentCallsOnSeparateBuffers) {
  std::vector<std::thread> threads;
  // One counter per thread, sized before the threads start, so no two threads write the same
  // element and no lock is needed. They are read only after the joins.
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &failures] {
      for (int round = 0; round < 20; ++round) {
        // Sizes differ by thread and round, from 3000 to 3319 bytes, so a result that leaked from
        // one call into another would not match.
        auto in = sample(3000 + 100 * t + round);
        auto z = zlib_pack(in, round % 2 ? 9 : 1);
        auto s = snappy_pack(in);
        std::vector<std::uint8_t> a(in.size()), b(in.size());
        std::size_t la = a.size(), lb = b.size();
        if (zlib_uncompress(a.data(), la, z.data(), z.size()) != kOk || a != in) ++failures[t];
        if (snappy_uncompress(s.data(), s.size(), b.data(), lb) != kOk || b != in) ++failures[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace kivra::compression
