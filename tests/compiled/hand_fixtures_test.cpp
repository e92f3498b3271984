// Files written byte by byte from the documented layouts, read by the
// engine's readers and produced again by our writers, so a reader and a
// writer cannot agree on a misreading of the format.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tools/kbn/kbn_writers.h"
#include "vm/compiled/label_table.h"
#include "vm/compiled/message_file.h"
#include "vm/compiled/script_body.h"
#include "vm/compiled/script_info.h"
#include "vm/compiled/script_file_list.h"
#include "vm/compiled/script_key.h"
#include "vm/compiled/variable_decls.h"

namespace kivra::compiled {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(HandFixtures, ScriptInfo) {
  const Bytes file = {
      0x4B, 0x56, 0x42, 0x4E,  // tag "KVBN"
      0x2B, 0x02, 0x00, 0x00,  // format 555
      0xE7, 0x03, 0x00, 0x00,  // highest variable 999
      0x05, 0x00, 0x00, 0x00,  // count 5
  };
  RecordingReporter r;
  auto info = read_script_info(file, r);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->highest_variable, 999u);
  EXPECT_EQ(info->variable_table_size(), 1000u);
  EXPECT_EQ(info->count, 5u);
  EXPECT_EQ(kbn::write_script_info(*info), file);
  EXPECT_TRUE(r.requests.empty());
}

TEST(HandFixtures, MessageRecord) {
  const Bytes file = {
      0x4B, 0x56, 0x42, 0x4E, 0x2B, 0x02, 0x00, 0x00,  // tag, 555
      0x01, 0x00, 0x00, 0x00,                          // one record
      0x00, 0x00, 0x00, 0x00,                          // not interpreted
      0x7C, 0x96, 0x01, 0x00,                          // 104060
      'a', 'b', 'c', '%', 's', 0x00,
  };
  RecordingReporter r;
  auto kve = read_message_file(file, r);
  ASSERT_TRUE(kve);
  ASSERT_EQ(kve->entries.size(), 1u);
  EXPECT_EQ(kve->entries[0].number, 104060u);
  ASSERT_NE(kve->find(104060), nullptr);
  EXPECT_EQ(*kve->find(104060), "abc%s");
  EXPECT_EQ(kve->find(104061), nullptr);
  EXPECT_EQ(kbn::write_message_file(*kve), file);
}

TEST(HandFixtures, OneLabelRecord) {
  Bytes file = {0x4B, 0x56, 0x42, 0x4E, 0x2B, 0x02, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00};
  // "SYSTEM_START" hashes to 0x674E0092: buckets up to 0x67 start at record
  // 0, the later ones after the only record.
  for (int b = 0; b < 256; ++b) {
    std::uint8_t start = b <= 0x67 ? 0 : 1;
    file.insert(file.end(), {start, 0, 0, 0});
  }
  const Bytes record = {0x0C, 'S', 'Y', 'S', 'T', 'E', 'M', '_', 'S', 'T', 'A', 'R', 'T',
                        0x92, 0x00, 0x4E, 0x67,  // hash
                        0x05, 0x00, 0x00, 0x00,  // instruction index 5
                        0x03, 0x00,              // file 3
                        0x01, 0x02};             // block depth 1, loop depth 2
  file.insert(file.end(), record.begin(), record.end());
  ASSERT_EQ(file.size(), 1036u + 25u);

  RecordingReporter r;
  auto kvl = read_label_table(file, r);
  ASSERT_TRUE(kvl);
  ASSERT_EQ(kvl->labels.size(), 1u);
  const LabelRecord& l = kvl->labels[0];
  EXPECT_EQ(l.name, "SYSTEM_START");
  EXPECT_EQ(l.hash, 0x674E0092u);
  EXPECT_EQ(l.ip, 5u);
  EXPECT_EQ(l.file, 3u);
  EXPECT_EQ(l.block_depth, 1u);
  EXPECT_EQ(l.loop_depth, 2u);
  EXPECT_EQ(kvl->find_label("SYSTEM_START"), 0);
  EXPECT_EQ(kvl->find_label("SYSTEM_STARU"), -1);
  EXPECT_EQ(kbn::write_label_table(*kvl), file);
}

TEST(HandFixtures, FileListRecord) {
  const Bytes file = {
      0x4B, 0x56, 0x42, 0x4E, 0x2B, 0x02, 0x00, 0x00,  // tag, 555
      0x01, 0x00, 0x00, 0x00,                          // one file
      0x00, 0x00, 0x00, 0x00,                          // file number 0
      0x04, 0x00, 0x00, 0x00, 'a', '.', 'k', 'v',      // name length 4, name
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // not interpreted
      0x2A, 0x00, 0x00, 0x00,                          // value 42
  };
  RecordingReporter r;
  auto list = read_script_file_list(file, r);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->records.size(), 1u);
  EXPECT_EQ(list->records[0].name, "a.kv");
  EXPECT_EQ(list->records[0].value, 42u);
  EXPECT_EQ(kbn::write_script_file_list(*list), file);
}

TEST(HandFixtures, DeclarationRecords) {
  const Bytes file = {
      0x4B, 0x56, 0x42, 0x4E, 0x2B, 0x02, 0x00, 0x00,  // tag, 555
      0x02, 0x00,                                      // two declarations (16-bit count)
      // scope 3, class 5, file 0, variable 1000, real, 2 dimensions 2 x 3, 1.5
      0x03, 0x05, 0x00, 0x00, 0xE8, 0x03, 0x02, 0x02, 0x02, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x3F,
      // scope 2, class 0, file 1, variable 1001, text scalar, expression M "x"
      0x02, 0x00, 0x01, 0x00, 0xE9, 0x03, 0x03, 0x00, 0x06, 0x00, 0x4D, 0x03, 0x00, 0x22, 0x78, 0x22,
  };
  RecordingReporter r;
  auto kvv = read_variable_decls(file, r);
  ASSERT_TRUE(kvv);
  ASSERT_EQ(kvv->decls.size(), 2u);
  const VariableDecl& a = kvv->decls[0];
  EXPECT_EQ(a.scope, kScopeGlobalKept);
  EXPECT_EQ(a.var_class, 5);
  EXPECT_EQ(a.var, 1000);
  EXPECT_EQ(a.type, kTypeReal);
  EXPECT_EQ(a.dims, (std::vector<std::uint32_t>{2, 3}));
  EXPECT_EQ(a.initial_real, 1.5);
  const VariableDecl& b = kvv->decls[1];
  EXPECT_EQ(b.scope, kScopeFile);
  EXPECT_EQ(b.file, 1);
  EXPECT_EQ(b.type, kTypeText);
  EXPECT_TRUE(b.dims.empty());
  EXPECT_EQ(b.initial_tokens, (Bytes{0x4D, 0x03, 0x00, 0x22, 0x78, 0x22}));
  EXPECT_EQ(kbn::write_variable_decls(*kvv), file);
}

// Two instructions scrambled with the key of "123456789" (CB F4 39 26):
// a jump with the label literal "START" and an end-the-engine instruction.
const Bytes kTwoInstructionBody = {
    0x4B, 0x56, 0x42, 0x4E, 0x2B, 0x02, 0x00, 0x00,  // tag, 555
    0x02, 0x00, 0x00, 0x00,                          // 2 instructions
    0x08, 0x00, 0x00, 0x00,                          // instruction area 8
    0x0C, 0x00, 0x00, 0x00,                          // argument area 12
    0x0A, 0x00, 0x00, 0x00,                          // expression area 10
    0x08, 0x00, 0x00, 0x00,                          // line area 8
    0x00, 0x00, 0x00, 0x00,
    // instructions {42, 1, 0x0000} {13, 0, 0x1234}
    0xE1, 0xF5, 0x39, 0x26, 0xC6, 0xF4, 0x0D, 0x34,
    // argument {number 0, -, type 3, op 0, length 10, offset 0}
    0xCB, 0xF4, 0x3A, 0x26, 0xC1, 0xF4, 0x39, 0x26, 0xCB, 0xF4, 0x39, 0x26,
    // M, 7, '"', "START", '"'
    0x86, 0xF3, 0x39, 0x04, 0x98, 0xA0, 0x78, 0x74, 0x9F, 0xD6,
    // lines 10, 11
    0xC1, 0xF4, 0x39, 0x26, 0xC0, 0xF4, 0x39, 0x26,
};

TEST(HandFixtures, ScrambledTwoInstructionBody) {
  const ScriptKey key = ScriptKey::from_text("123456789");
  RecordingReporter r;
  auto body = read_script_body(kTwoInstructionBody, key, "kvbin\\kvt00000.kbn", r);
  ASSERT_TRUE(body) << (r.requests.empty() ? "" : std::get<std::string>(r.requests[0].args[1]));
  ASSERT_EQ(body->instruction_count(), 2u);
  EXPECT_EQ(body->instructions[0], (Instruction{42, 1, 0}));
  EXPECT_EQ(body->instructions[1], (Instruction{13, 0, 0x1234}));
  ASSERT_EQ(body->arguments.size(), 1u);
  EXPECT_EQ(body->arguments[0], (ArgumentRecord{0, 0, 3, 0, 10, 0}));
  EXPECT_EQ(body->lines, (std::vector<std::uint32_t>{10, 11}));
  // An instruction without arguments points where the next one would start.
  EXPECT_EQ(body->first_argument, (std::vector<std::uint32_t>{0, 1, 1}));
  auto expr = body->expression_of(body->arguments[0]);
  ASSERT_TRUE(expr);
  EXPECT_EQ(Bytes(expr->begin(), expr->end()),
            (Bytes{0x4D, 0x07, 0x00, 0x22, 'S', 'T', 'A', 'R', 'T', 0x22}));
  EXPECT_EQ(kbn::write_script_body(*body, key), kTwoInstructionBody);
}

}  // namespace
}  // namespace kivra::compiled
