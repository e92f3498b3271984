#include "base/hashes.h"

#include <gtest/gtest.h>

#include <string>

namespace kivra {
namespace {

TEST(Hashes, Crc32KnownVectors) {
  EXPECT_EQ(crc32("123456789"), 0xCBF43926u);
  EXPECT_EQ(crc32(""), 0u);
  // Continuing a running CRC gives the same result as one pass.
  std::uint32_t part = crc32("12345", 5);
  EXPECT_EQ(crc32("6789", 4, part), 0xCBF43926u);
}

TEST(Hashes, Murmur2SeededWithLength) {
  // Vectors computed with an independent implementation of the published
  // algorithm (initial value = seed ^ length, seed 0).
  struct Case {
    std::string text;
    std::uint32_t hash;
  } cases[] = {
      {"SYSTEM_START", 0x674E0092u},
      {"abc", 0x13577C9Bu},
      {"", 0u},
      {"kvbin\\kvcfg.kbn", 0xC7F5164Cu},
      {"\x83\x89\x83x\x83\x8b", 0xB3688D6Cu},  // a Shift-JIS tail: bytes are unsigned
  };
  for (const auto& c : cases) EXPECT_EQ(murmur2(c.text), c.hash) << c.text;
  EXPECT_EQ(murmur2("SYSTEM_START") >> 24, 0x67u);
}

}  // namespace
}  // namespace kivra
