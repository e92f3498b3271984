// Writer then reader for every compiled file: the structure comes back
// equal, and writing what was read gives the same bytes.
#include <gtest/gtest.h>

#include "tests/compiled/sample_game.h"

namespace kivra::compiled {
namespace {

using testing::SampleGame;

// Comparing the structures shows that no field is lost on the way, and comparing the second
// writing shows that the bytes are stable. A failed ASSERT_TRUE returns from this helper only, so
// the calls after it in the test still run.
template <class T, class Write, class Read>
void expect_round_trip(const T& value, Write write, Read read) {
  auto bytes = write(value);
  RecordingReporter r;
  auto back = read(std::span<const std::uint8_t>(bytes), r);
  ASSERT_TRUE(back);
  EXPECT_TRUE(r.requests.empty());
  EXPECT_EQ(*back, value);
  EXPECT_EQ(write(*back), bytes);
}

TEST(RoundTrip, EveryTable) {
  SampleGame g;
  g.kve.stamp.tag = 0x11223344;  // bytes the engine does not interpret survive
  g.kve.reserved = 9;
  expect_round_trip(g.kve, kbn::write_message_file, read_message_file);
  expect_round_trip(g.kvc, kbn::write_command_catalog, read_command_catalog);
  expect_round_trip(g.kvt, kbn::write_script_info, read_script_info);
  g.files.records[1].reserved[15] = 0xAB;
  expect_round_trip(g.files, kbn::write_script_file_list, read_script_file_list);
  expect_round_trip(g.kvv, kbn::write_variable_decls, read_variable_decls);
  // g.labels holds zero hashes in no particular order, so the table has to be built before it can
  // be written and compared.
  expect_round_trip(kbn::make_label_table(g.labels), kbn::write_label_table, read_label_table);
}

TEST(RoundTrip, CommandCatalogKeepsPositionsArgumentsAndKeyMap) {
  SampleGame g;
  RecordingReporter r;
  auto bytes = kbn::write_command_catalog(g.kvc);
  auto back = read_command_catalog(bytes, r);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->commands.size(), 121u);
  using catalog::Command;
  const auto at = [&](Command c) -> const CommandRecord& { return back->commands.at(static_cast<std::size_t>(c)); };
  EXPECT_EQ(at(Command::call).name, "call");
  EXPECT_EQ(at(Command::call).arguments[catalog::args::call::i1].name, "i1");
  EXPECT_EQ(at(Command::quit).arguments[catalog::args::quit::restart].check, 3);
  EXPECT_EQ(at(Command::unbound120).name, "");
  EXPECT_EQ(back->errno_texts[36], "errno 36");
  EXPECT_EQ(back->key_map[0], 255);
  EXPECT_EQ(back->key_map[255], 0);
}

TEST(RoundTrip, BodiesWithTailsAndEmptyBody) {
  const ScriptKey key = ScriptKey::from_default_text();
  SampleGame g;
  ScriptBody with_tails = g.bodies[0];
  // An argument record takes 12 bytes, so these 3 extra bytes cannot form another one. They and
  // the extra line byte must come back as tails instead of being dropped or refused.
  with_tails.argument_tail = {1, 2, 3};
  with_tails.line_tail = {9};
  with_tails.reserved = 0xCAFE;
  for (const ScriptBody& body : {g.bodies[0], g.bodies[1], with_tails, kbn::BodyBuilder().build()}) {
    auto bytes = kbn::write_script_body(body, key);
    RecordingReporter r;
    auto back = read_script_body(bytes, key, "kvbin\\kvt00000.kbn", r);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, body);
    EXPECT_EQ(kbn::write_script_body(*back, key), bytes);
  }
}

TEST(RoundTrip, ZeroInstructionBodyLoadsEmpty) {
  const ScriptKey key = ScriptKey::from_default_text();
  auto bytes = kbn::write_script_body(kbn::BodyBuilder().build(), key);
  EXPECT_EQ(bytes.size(), kBodyHeaderSize);
  RecordingReporter r;
  auto body = read_script_body(bytes, key, "kvbin\\kvt00000.kbn", r);
  ASSERT_TRUE(body);
  EXPECT_EQ(body->instruction_count(), 0u);
  // first_argument has one entry more than there are instructions, so an empty body still holds
  // the closing 0.
  EXPECT_EQ(body->first_argument, std::vector<std::uint32_t>{0});
}

}  // namespace
}  // namespace kivra::compiled
