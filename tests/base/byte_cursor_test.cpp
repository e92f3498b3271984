/*
 * Checks that ByteCursor reads back what ByteWriter wrote, and that a read or move past the end
 * fails without running outside the data.
 */
#include "base/byte_cursor.h"
#include "base/byte_writer.h"

#include <gtest/gtest.h>

namespace kivra {
namespace {

TEST(ByteCursor, ReadsLittleEndianAndRoundTripsWriter) {
  ByteWriter w;
  w.u8(0xAB);
  w.u16(0x1234);
  w.u32(0xDEADBEEF);
  w.i64(-5);
  w.f64(2.5);
  w.cstr("name");
  ByteCursor c(w.bytes());
  EXPECT_EQ(c.u8(), 0xAB);
  EXPECT_EQ(c.u16(), 0x1234);
  EXPECT_EQ(c.u32(), 0xDEADBEEFu);
  EXPECT_EQ(c.i64(), -5);
  EXPECT_EQ(c.f64(), 2.5);
  EXPECT_EQ(c.cstr(), "name");
  EXPECT_TRUE(c.ok());
  EXPECT_TRUE(c.at_end());
}

TEST(ByteCursor, ShortReadsFailAndStayFailed) {
  const std::uint8_t bytes[] = {1, 2, 3, 'a', 'b'};
  ByteCursor c(bytes, sizeof bytes);
  EXPECT_EQ(c.u16(), 0x0201);
  EXPECT_EQ(c.u32(), 0u);  // only 3 bytes left
  EXPECT_FALSE(c.ok());
  EXPECT_EQ(c.u8(), 0);  // a failed cursor reads zeros
  // The failed u32 leaves nothing to read, although three bytes had not been consumed.
  EXPECT_EQ(c.remaining(), 0u);

  ByteCursor text(bytes + 3, 2);
  EXPECT_EQ(text.cstr(), "");  // no NUL inside the data
  EXPECT_FALSE(text.ok());

  ByteCursor s(bytes, sizeof bytes);
  // Five bytes allow positions 0 to 5: the end itself can be reached, as the last check shows, but
  // 6 is refused.
  EXPECT_FALSE(s.seek(6));
  ByteCursor k(bytes, sizeof bytes);
  EXPECT_FALSE(k.skip(static_cast<std::size_t>(-1)));  // no wrap-around
  EXPECT_TRUE(ByteCursor(bytes, sizeof bytes).seek(5));
}

}  // namespace
}  // namespace kivra
