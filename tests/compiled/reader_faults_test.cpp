// Damaged compiled files are refused with a report naming the file and
// never read past their end.
#include <gtest/gtest.h>

#include <functional>

#include "tests/compiled/sample_game.h"

namespace kivra::compiled {
namespace {

using testing::SampleGame;
using Bytes = std::vector<std::uint8_t>;
using Reader = std::function<bool(std::span<const std::uint8_t>, Reporter&)>;

// Writes little-endian, as the files store their numbers. at() throws if a patch would land
// outside the buffer, so a wrong offset fails the test instead of corrupting memory.
void patch_u32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
}

const ScriptKey kKey = ScriptKey::from_default_text();

// The name doubles as the expected first argument of the damage report, so it must match what the
// reader reports.
struct FileCase {
  const char* name;
  Bytes bytes;
  Reader read;
};

// Mutation::file indexes this list, so its order must stay in step with the constants in
// ValuesOutsideWhatTheEngineHolds. The wrapper reduces each reader's optional result to a bool,
// which lets readers of different types share one signature.
std::vector<FileCase> every_file() {
  SampleGame g;
  auto wrap = [](auto read) {
    return [read](std::span<const std::uint8_t> b, Reporter& r) { return read(b, r).has_value(); };
  };
  return {
      {"kvbin\\kve.kbn", kbn::write_message_file(g.kve), wrap(read_message_file)},
      {"kvbin\\kvc.kbn", kbn::write_command_catalog(g.kvc), wrap(read_command_catalog)},
      {"kvbin\\kvt.kbn", kbn::write_script_info(g.kvt), wrap(read_script_info)},
      {"kvbin\\kvt_list.kbn", kbn::write_script_file_list(g.files), wrap(read_script_file_list)},
      {"kvbin\\kvv.kbn", kbn::write_variable_decls(g.kvv), wrap(read_variable_decls)},
      {"kvbin\\kvl.kbn", kbn::write_label_table(kbn::make_label_table(g.labels)), wrap(read_label_table)},
      {"kvbin\\kvt00001.kbn", kbn::write_script_body(g.bodies[1], kKey),
       [](std::span<const std::uint8_t> b, Reporter& r) {
         // The body reader takes the key and the file name as arguments, so it needs its own
         // lambda instead of the wrapper.
         return read_script_body(b, kKey, "kvbin\\kvt00001.kbn", r).has_value();
       }},
  };
}

// Every prefix of every file is refused as damaged, naming the file. (Each
// prefix is copied so the sanitizer sees a read past its end.)
TEST(ReaderFaults, EveryTruncationIsRefusedNamingTheFile) {
  for (const auto& f : every_file()) {
    // Starts with the empty file and stops one byte short of the full one. Exactly one report is
    // allowed per cut, so a reader must stop at its first fault.
    for (std::size_t n = 0; n < f.bytes.size(); ++n) {
      Bytes prefix(f.bytes.begin(), f.bytes.begin() + static_cast<std::ptrdiff_t>(n));
      RecordingReporter r;
      ASSERT_FALSE(f.read(prefix, r)) << f.name << " cut at " << n;
      ASSERT_EQ(r.requests.size(), 1u) << f.name << " cut at " << n;
      EXPECT_EQ(r.requests[0].number, kMsgCompiledFileDamaged);
      EXPECT_TRUE(r.requests[0].fatal);
      EXPECT_EQ(std::get<std::string>(r.requests[0].args.at(0)), f.name);
    }
    // The uncut file must be accepted, otherwise the refusals above would prove nothing.
    RecordingReporter r;
    EXPECT_TRUE(f.read(f.bytes, r)) << f.name;
  }
}

struct Mutation {
  const char* what;
  std::size_t file;  // index into every_file()
  std::function<void(Bytes&)> change;
  int message;  // 0: accepted
};

TEST(ReaderFaults, ValuesOutsideWhatTheEngineHolds) {
  // These are positions in every_file(). In the offsets below, 10 is the 8-byte tag and format
  // plus a 16-bit count, and 1036 is 12 + 256 * 4. The depths follow the name's length byte, the
  // name, and 10 bytes of hash, instruction index and file. The name comes from the built table
  // because building it reorders the labels.
  const std::size_t kve = 0, kvt = 2, list = 3, kvv = 4, kvl = 5, body = 6;
  // kvv record 0 starts at 10: scope, class, file(2), var(2), type, N.
  const std::size_t kvv_type = 10 + 6, kvv_dims = 10 + 7;
  // kvl: bucket starts at 12, records at 1036; the depths end record 0.
  const std::size_t first_label_depths =
      1036 + 1 + kbn::make_label_table(SampleGame().labels).labels[0].name.size() + 10;
  // Most limits are tried on both sides or at the edge. The game has 3 labels, so a bucket start
  // of 3 is an empty bucket at the end while 4 points outside. The body has 2 instructions, so its
  // instruction and line areas need 8 bytes and 4 is too few. Scrambling is an XOR, so flipping
  // bit 2 of the stored argument count at 32 + 1 turns the real count 1 into 3, with only one
  // record present.
  const std::vector<Mutation> cases = {
      {"format 556", kvt, [](Bytes& b) { patch_u32(b, 4, 556); }, kMsgWrongFormat},
      {"V = 65535 fits", kvt, [](Bytes& b) { patch_u32(b, 8, 65535); }, 0},
      {"V = 65536", kvt, [](Bytes& b) { patch_u32(b, 8, 65536); }, kMsgCompiledFileDamaged},
      {"file number = F", list, [](Bytes& b) { patch_u32(b, 12, 2); }, kMsgFileNumberOutsideList},
      {"type 0", kvv, [&](Bytes& b) { b[kvv_type] = 0; }, kMsgCompiledFileDamaged},
      {"type 4", kvv, [&](Bytes& b) { b[kvv_type] = 4; }, kMsgCompiledFileDamaged},
      {"9 dimensions", kvv, [&](Bytes& b) { b[kvv_dims] = 9; }, kMsgCompiledFileDamaged},
      {"bucket start above N", kvl, [](Bytes& b) { patch_u32(b, 12 + 4 * 7, 4); }, kMsgCompiledFileDamaged},
      {"bucket start N fits", kvl, [](Bytes& b) { patch_u32(b, 12 + 4 * 255, 3); }, 0},
      {"bucket entry 0 is ignored", kvl, [](Bytes& b) { patch_u32(b, 12, 0xFFFFFFFF); }, 0},
      {"block depth 64", kvl, [&](Bytes& b) { b[first_label_depths] = 64; }, kMsgCompiledFileDamaged},
      {"loop depth 63 fits", kvl, [&](Bytes& b) { b[first_label_depths + 1] = 63; }, 0},
      {"message count past the file", kve, [](Bytes& b) { patch_u32(b, 8, 3); }, kMsgCompiledFileDamaged},
      {"areas past the end", body, [](Bytes& b) { patch_u32(b, 20, 1000); }, kMsgCompiledFileDamaged},
      {"instruction area not 4I", body, [](Bytes& b) { patch_u32(b, 12, 4); }, kMsgCompiledFileDamaged},
      {"line area below 4I", body, [](Bytes& b) { patch_u32(b, 24, 4); }, kMsgCompiledFileDamaged},
      {"argument counts above the area", body, [](Bytes& b) { b[32 + 1] ^= 2; }, kMsgCompiledFileDamaged},
  };
  auto files = every_file();
  for (const auto& c : cases) {
    // Each case changes its own copy, so no damage carries over to the next case.
    Bytes bytes = files[c.file].bytes;
    c.change(bytes);
    RecordingReporter r;
    bool ok = files[c.file].read(bytes, r);
    // An accepted value must also leave the reporter empty; a refused one gives exactly one report
    // with the expected number.
    if (c.message == 0) {
      EXPECT_TRUE(ok) << c.what;
      EXPECT_TRUE(r.requests.empty()) << c.what;
    } else {
      EXPECT_FALSE(ok) << c.what;
      ASSERT_EQ(r.requests.size(), 1u) << c.what;
      EXPECT_EQ(r.requests[0].number, c.message) << c.what;
    }
  }
}

TEST(ReaderFaults, WrongKeyIsRefused) {
  SampleGame g;
  auto bytes = kbn::write_script_body(g.bodies[1], kKey);
  // The first argument count is unscrambled into a count the area cannot hold.
  ScriptKey wrong = kKey;
  // Key byte 1 covers the second byte of each instruction, which is its argument count. The true
  // count 1 becomes 1 ^ 0x10 = 17, while the argument area holds one record.
  wrong.bytes[1] ^= 0x10;
  RecordingReporter r;
  EXPECT_FALSE(read_script_body(bytes, wrong, "kvbin\\kvt00001.kbn", r));
  EXPECT_TRUE(r.has(kMsgCompiledFileDamaged));
}

TEST(ReaderFaults, OnlyTheFirst256MessagesAreRead) {
  MessageFile kve;
  for (std::uint32_t i = 0; i < 300; ++i) kve.entries.push_back({100000 + i, "m" + std::to_string(i)});
  auto bytes = kbn::write_message_file(kve);
  RecordingReporter r;
  auto back = read_message_file(bytes, r);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->entries.size(), kMaxMessages);
  // Numbers start at 100000, so the 256th record is 100255 and 100256 is the first one left out.
  EXPECT_EQ(back->find(100255) != nullptr, true);
  EXPECT_EQ(back->find(100256), nullptr);
  // The records past the 256th are not needed at all.
  bytes.resize(bytes.size() - 44 * 6);
  // The 300 - 256 = 44 surplus records take 9 bytes each, a 4-byte number plus a text such as
  // "m256" and its NUL. Cutting 44 * 6 = 264 of those 396 bytes therefore leaves the first 256
  // records whole.
  EXPECT_TRUE(read_message_file(bytes, r));
  EXPECT_TRUE(r.requests.empty());
}

TEST(ReaderFaults, HugeCountsAreRefusedBeforeAllocating) {
  SampleGame g;
  struct Case {
    Bytes bytes;
    std::size_t at;
    std::function<bool(const Bytes&, Reporter&)> read;
  };
  // In all four files the record count is the 32-bit value at offset 8, after the tag and the
  // format.
  const std::vector<Case> cases = {
      {kbn::write_command_catalog(g.kvc), 8, [](const Bytes& b, Reporter& r) { return read_command_catalog(b, r).has_value(); }},
      {kbn::write_script_file_list(g.files), 8, [](const Bytes& b, Reporter& r) { return read_script_file_list(b, r).has_value(); }},
      {kbn::write_label_table(kbn::make_label_table(g.labels)), 8, [](const Bytes& b, Reporter& r) { return read_label_table(b, r).has_value(); }},
      {kbn::write_script_body(g.bodies[0], kKey), 8, [](const Bytes& b, Reporter& r) { return read_script_body(b, kKey, "b", r).has_value(); }},
  };
  // Taken by value because the list is const and the bytes are patched.
  for (auto c : cases) {
    patch_u32(c.bytes, c.at, 0xFFFFFFFF);
    RecordingReporter r;
    EXPECT_FALSE(c.read(c.bytes, r));
    EXPECT_TRUE(r.has(kMsgCompiledFileDamaged));
  }
}

}  // namespace
}  // namespace kivra::compiled
