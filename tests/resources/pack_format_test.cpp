#include "resources/pack_format.h"

#include "base/hashes.h"
#include "pack_test_support.h"
#include "resources/game_names.h"
#include "resources/pack_writer.h"

#include <gtest/gtest.h>

namespace kivra {
namespace {

TEST(PackNames, HashVectorsAndTheCollidingPair) {
  EXPECT_EQ(murmur2("a"), 0x92685f5eu);
  EXPECT_EQ(murmur2("kvbin\\kvcfg.kbn"), 0xc7f5164cu);
  const std::uint8_t ff = 0xFF;
  EXPECT_EQ(murmur2(&ff, 1), 0x9ed86aeau);
  // Two different entry names with one hash; the look-up tests rely on it.
  EXPECT_EQ(murmur2("cg\\c108797.png"), 0x755799beu);
  EXPECT_EQ(murmur2("cg\\c129481.png"), 0x755799beu);
}

TEST(PackNames, NormalisingFoldsAsciiOutsideDoubleByteCharacters) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"KVBIN/KvCfg.KBN", "kvbin\\kvcfg.kbn"},
      // 0x83 0x5C is one character whose trail byte looks like "\"; 0x82 0x60
      // is a full-width "A" whose trail byte is an ASCII letter range byte.
      {"\x83\x5C/A", "\x83\x5C\\a"},
      {"\x82\x60Z", "\x82\x60z"},
      {"\x83\x41X", "\x83\x41x"},
  };
  for (const auto& c : cases) EXPECT_EQ(normalise_name(c.in), c.out) << c.in;
  EXPECT_TRUE(names_equal("CG\\A.PNG", "cg\\a.png"));
  EXPECT_FALSE(names_equal("\x83\x41", "\x83\x61"));  // trail bytes are never folded
}

TEST(PackNames, KindByExtension) {
  struct Case {
    const char* name;
    FileKind kind;
  } cases[] = {
      {"a.bmp", FileKind::bmp}, {"a.PNG", FileKind::png}, {"a.jpg", FileKind::jpg},
      {"a.gif", FileKind::gif}, {"a.wav", FileKind::wav}, {"a.ogg", FileKind::ogg},
      {"a.psd", FileKind::psd}, {"a.kcg", FileKind::kcg}, {"a.psb", FileKind::psb},
      {"a.webp", FileKind::webp}, {"a.jpeg", FileKind::other}, {"kbn", FileKind::other},
  };
  for (const auto& c : cases) EXPECT_EQ(kind_from_name(c.name), c.kind) << c.name;
}

TEST(PackSettingsTest, LengthTableIsAPermutationWithItsInverse) {
  auto s = PackSettings::defaults();
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(s.decode_length(s.encode_length(static_cast<std::uint8_t>(i))), i);
    EXPECT_EQ(s.decode_name_byte(s.encode_name_byte(static_cast<std::uint8_t>(i))), i);
  }
  EXPECT_EQ(s.decode_length(0xA7), 3);  // the first default swap
  EXPECT_EQ(s.decode_length(3), 0xA7);
}

// A one-entry pack written byte by byte from the documented layout: name
// "a\b" (3 bytes, a length the default swaps move to 0xA7), data "hi" stored,
// with a repair record.
std::vector<std::uint8_t> hand_written_pack() {
  ByteWriter w;
  w.raw(std::string_view("KPF\0", 4));
  w.u32(555);
  w.u32(1);
  w.u32(30);  // 27 + 3
  w.zeros(16);
  w.u32(murmur2("a\\b"));
  w.u8(0xA7);
  // ~plain ^ 0x5A
  w.u8(0xC4);  // 'a'
  w.u8(0xF9);  // '\'
  w.u8(0xC7);  // 'b'
  w.u8(0);     // kind other
  w.u8(0);     // stored
  w.u32(2);
  w.u32(2);
  w.u64(62);  // 32 + 30
  w.u32(murmur2("hi"));
  w.raw(std::string_view("hi"));
  w.u32(1024);
  w.u32(1);
  w.u16(static_cast<std::uint16_t>(crc32("hi") & 0xFFFF));
  w.raw(std::string_view("hi"));
  w.zeros(1022);
  return w.take();
}

TEST(PackLayout, WriterMatchesTheHandWrittenPack) {
  auto image = test::make_pack({{"A/B", test::bytes_of("hi")}});
  EXPECT_EQ(image.bytes, hand_written_pack());
}

TEST(PackLayout, ReaderDecodesTheHandWrittenPack) {
  auto bytes = hand_written_pack();
  auto header = read_pack_header(bytes);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->magic, kPackMagic);
  EXPECT_EQ(header->version, 555);
  EXPECT_EQ(header->count, 1u);
  EXPECT_EQ(header->table_size, 30u);
  ByteCursor in(bytes);
  in.seek(32);
  PackEntry e;
  ASSERT_TRUE(read_pack_entry(in, PackSettings::defaults(), e));
  EXPECT_EQ(e.name, "a\\b");
  EXPECT_EQ(e.size, 2u);
  EXPECT_EQ(e.stored_size, 2u);
  EXPECT_EQ(e.offset, 62u);
  EXPECT_EQ(e.checksum, murmur2("hi"));
  auto record = parse_repair_record(std::span(bytes).subspan(64), 2);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->parity[0], 'h');
}

TEST(PackLayout, EntryCutShortFailsTheCursor) {
  auto bytes = hand_written_pack();
  ByteCursor in(bytes.data() + 32, 29);
  PackEntry e;
  EXPECT_FALSE(read_pack_entry(in, PackSettings::defaults(), e));
}

TEST(RepairRecordTest, RebuildsOneDamagedBlockButNotTwo) {
  for (std::size_t n : {1024u * 3, 1024u * 3 + 100}) {
    auto data = test::noise(n);
    auto record = make_repair_record(data);
    std::uint32_t sum = murmur2(data.data(), data.size());

    auto one = data;
    one[1030] ^= 0x55;
    one[2000] ^= 0x01;  // same block
    EXPECT_EQ(check_and_repair(one, sum, &record), Integrity::repaired);
    EXPECT_EQ(one, data);

    auto last = data;
    last.back() ^= 0x80;  // in the short last block, when there is one
    EXPECT_EQ(check_and_repair(last, sum, &record), Integrity::repaired);
    EXPECT_EQ(last, data);

    auto two = data;
    two[10] ^= 1;
    two[2100] ^= 1;
    EXPECT_EQ(check_and_repair(two, sum, &record), Integrity::damaged);
    auto none = data;
    none[10] ^= 1;
    EXPECT_EQ(check_and_repair(none, sum, nullptr), Integrity::damaged);
    EXPECT_EQ(check_and_repair(data, sum, nullptr), Integrity::intact);
  }
}

TEST(RepairRecordTest, RefusesRecordsThatDoNotFitTheData) {
  auto data = test::noise(3000);
  ByteWriter w;
  auto record = make_repair_record(data);
  write_repair_record(w, &record);
  auto bytes = w.take();
  EXPECT_TRUE(parse_repair_record(bytes, 3000));
  EXPECT_FALSE(parse_repair_record(bytes, 5000));  // B would be 5
  EXPECT_FALSE(parse_repair_record(std::span(bytes).first(bytes.size() - 1), 3000));
  auto odd_p = bytes;
  odd_p[0] = 0x00;
  odd_p[1] = 0x08;  // P = 2048
  EXPECT_FALSE(parse_repair_record(odd_p, 3000));
}

}  // namespace
}  // namespace kivra
