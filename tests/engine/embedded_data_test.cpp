/*
 * Builds program images in memory and on disk to check how game data appended to an executable is
 * found and how it is appended. A trailer in the last 16 bytes gives the offset of a 12-byte block
 * header, which in turn gives the start of the pack relative to itself. The first test damages one
 * part at a time and expects a distinct status; the second reads back what the bundler wrote.
 */
#include "engine/embedded_data.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "base/byte_writer.h"
#include "temp_folder.h"

namespace kivra::engine {
namespace {

// A program image: `body` bytes, then optionally a block and a trailer.
std::string image(std::size_t body, std::optional<std::string_view> block_tag, std::uint32_t pack_rel,
                  std::uint32_t block_offset, std::string_view head = "KVRS", std::uint32_t reserved = 0,
                  std::size_t pack = 20) {
  // With the defaults and a block, a 100-byte body gives 148 bytes: 100, then 12 of header, 20 of
  // pack and 16 of trailer.
  ByteWriter w;
  w.zeros(body);
  if (block_tag) {
    w.raw(*block_tag);
    w.u32(pack_rel);
    w.u32(0);
    w.zeros(pack);
  }
  w.raw(head);
  w.u32(block_offset);
  w.u32(reserved);
  w.raw(std::string_view("KVRS"));
  return std::string(w.bytes().begin(), w.bytes().end());
}

// The size is passed separately because a stream does not carry it.
EmbeddedData inspect(const std::string& bytes) {
  std::istringstream in(bytes);
  return inspect_embedded_data(in, bytes.size());
}

TEST(EmbeddedData, TrailerAndBlockAreCheckedBeforeUse) {
  struct Case {
    const char* name;
    std::string bytes;
    EmbeddedStatus status;
  };
  // The wrapping cases matter because 32-bit sums would look valid: 0xFFFFFFF8 + 12 gives 4, and
  // 100 + 0xFFFFFFFF gives 99. In the overlap case offset 100 is where the trailer itself begins,
  // so no block fits. Offset 99 is in range but reads one body byte before the tag.
  const Case cases[] = {
      {"good", image(100, "KVER", 12, 100), EmbeddedStatus::present},
      {"plain program", std::string(100, 'x'), EmbeddedStatus::absent},
      {"tiny file", "KVRS", EmbeddedStatus::absent},
      {"offset past end", image(100, "KVER", 12, 5000), EmbeddedStatus::offset_past_end},
      {"offset wraps", image(100, "KVER", 12, 0xFFFFFFF8u), EmbeddedStatus::offset_past_end},
      {"block overlaps trailer", image(100, std::nullopt, 0, 100), EmbeddedStatus::offset_past_end},
      {"bad block tag", image(100, "KVXR", 12, 100), EmbeddedStatus::bad_block_tag},
      {"block at wrong offset", image(100, "KVER", 12, 99), EmbeddedStatus::bad_block_tag},
      {"pack past end", image(100, "KVER", 4000, 100), EmbeddedStatus::pack_past_end},
      {"pack offset wraps", image(100, "KVER", 0xFFFFFFFFu, 100), EmbeddedStatus::pack_past_end},
      {"bad trailer head", image(100, "KVER", 12, 100, "KVRX"), EmbeddedStatus::bad_trailer},
      {"reserved word set", image(100, "KVER", 12, 100, "KVRS", 1), EmbeddedStatus::bad_trailer},
  };
  for (const auto& c : cases) EXPECT_EQ(inspect(c.bytes).status, c.status) << c.name;
  EmbeddedData d = inspect(image(100, "KVER", 12, 100));
  EXPECT_EQ(d.block_offset, 100u);
  // The pack's position is relative to the block: 100 + 12.
  EXPECT_EQ(d.pack_offset, 112u);
  EXPECT_FALSE(d.screen_saver);
}

TEST(EmbeddedData, BundlerAppendsBlockPackAndTrailerToACopy) {
  test::TempFolder t;
  auto prog = t.path() / "prog", pack = t.path() / "data.kpf", out = t.path() / "game";
  std::ofstream(prog, std::ios::binary) << std::string(333, 'P');
  std::ofstream(pack, std::ios::binary) << "PACKBYTES";
  std::string error;
  ASSERT_TRUE(bundle_game(prog, pack, out, true, error)) << error;
  EmbeddedData d = inspect_embedded_data(out);
  ASSERT_EQ(d.status, EmbeddedStatus::present);
  EXPECT_EQ(d.block_offset, 333u);
  // The block starts where the 333 program bytes end, and its header takes 12 more.
  EXPECT_EQ(d.pack_offset, 345u);
  EXPECT_TRUE(d.screen_saver);
  std::ifstream in(out, std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(all.substr(345, 9), "PACKBYTES");
  EXPECT_EQ(all.size(), 333u + 12 + 9 + 16);
  EXPECT_EQ(std::filesystem::file_size(prog), 333u);  // the original is untouched

  // A bundled program cannot be bundled again.
  EXPECT_FALSE(bundle_game(out, pack, t.path() / "again", false, error));
  EXPECT_NE(error.find("already"), std::string::npos);
  // A program that cannot be read is a failure too.
  EXPECT_FALSE(bundle_game(t.path() / "missing", pack, t.path() / "x", false, error));
}

}  // namespace
}  // namespace kivra::engine
