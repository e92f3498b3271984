// Save records on their own: every kind written by the engine's writer and
// read back exactly, the refusals at save time, and the checks a load makes
// in their order, on records built byte by byte.
#include <gtest/gtest.h>

#include <random>

#include "graphics/layers/pixel_buffer.h"
#include "save/layer_image_record.h"
#include "save/memory_saves.h"
#include "save/save_image.h"
#include "save/save_messages.h"
#include "save/variable_record.h"
#include "save_bytes.h"
#include "vm/core/task_state_text.h"

namespace kivra::save::testing {
namespace {

vm::Variable make_variable(std::uint8_t type, std::vector<std::uint32_t> dims, std::uint8_t var_class = 0) {
  vm::Variable v;
  v.type = type;
  v.var_class = var_class;
  v.dimension_count = static_cast<std::uint8_t>(dims.size());
  std::uint32_t count = 1;
  for (std::size_t d = 0; d < dims.size(); ++d) {
    v.dimensions[d] = dims[d];
    count *= dims[d];
  }
  v.element_count = count;
  if (type == vm::type_integer) v.integers.assign(count, 0);
  if (type == vm::type_real) v.reals.assign(count, 0.0);
  if (type == vm::type_text) v.texts.assign(count, "");
  return v;
}

// Writes a variable's record, reads it back into a fresh variable of the
// same shape.
Failure round_trip(const vm::Variable& saved, vm::Variable& loaded) {
  Bytes record;
  if (Failure f = append_variable_record(record, 1234, saved)) return f;
  RecordView r;
  if (Failure f = read_record(record, r)) return f;
  EXPECT_EQ(r.kind, kind_variable);
  EXPECT_EQ(r.variable, 1234);
  EXPECT_EQ(r.total(), record.size());
  Bytes raw;
  if (Failure f = unpack_snappy(r, max_variable_raw, raw)) return f;
  RestoredValues values;
  if (Failure f = decode_variable(raw, loaded, "test.sd", values)) return f;
  apply_values(values, loaded);
  return std::nullopt;
}

std::string code_of(const Failure& f) {
  if (!f) return "ok";
  if (f->kind == Fault::Kind::box) return "box";
  return std::to_string(f->code);
}

TEST(SaveRecords, EveryVariableShapeAndTypeComesBackExactly) {
  std::mt19937_64 random(5);
  std::vector<vm::Variable> cases;
  cases.push_back(make_variable(vm::type_integer, {}));
  cases.back().integers[0] = INT64_MIN;
  cases.push_back(make_variable(vm::type_integer, {3, 4, 2}));
  for (auto& x : cases.back().integers) x = static_cast<std::int64_t>(random());
  cases.push_back(make_variable(vm::type_real, {5}));
  cases.back().reals = {-0.0, 1e300, 3.25, -7.5e-300, 42};
  cases.push_back(make_variable(vm::type_text, {2, 3}));
  // Empty, code page 932, a NUL inside, the longest text a save takes, a
  // task state text (read back by the strict parser).
  vm::TaskState state;
  state.ip = 77;
  state.file_name = "main";
  cases.back().texts = {"", "\x82\xa0\x82\xa2", std::string("a\0b", 3), std::string(4096, 'z'),
                        vm::encode_task_state(state), "last"};
  for (const vm::Variable& saved : cases) {
    vm::Variable loaded = make_variable(saved.type, {saved.dimensions.begin(), saved.dimensions.begin() + saved.dimension_count});
    ASSERT_EQ(code_of(round_trip(saved, loaded)), "ok");
    EXPECT_EQ(loaded.integers, saved.integers);
    EXPECT_EQ(loaded.texts, saved.texts);
    ASSERT_EQ(loaded.reals.size(), saved.reals.size());
    for (std::size_t e = 0; e < saved.reals.size(); ++e)
      EXPECT_EQ(std::memcmp(&loaded.reals[e], &saved.reals[e], 8), 0) << e;  // -0.0 stays -0.0
  }
  auto state_back = vm::decode_task_state(cases.back().texts[4]);
  ASSERT_TRUE(state_back);
  EXPECT_EQ(state_back->ip, 77u);
}

TEST(SaveRecords, SavingRefusesWhatCouldNotBeLoadedBack) {
  vm::Variable long_text = make_variable(vm::type_text, {2});
  long_text.texts[1] = std::string(4097, 'x');
  Bytes out;
  EXPECT_EQ(code_of(append_variable_record(out, 1000, long_text)), "102110");
  EXPECT_TRUE(out.empty());
  // 9800 texts of 4096 bytes: each loadable, together over 40,000,000.
  vm::Variable many = make_variable(vm::type_text, {9800});
  for (auto& t : many.texts) t.assign(4096, 'y');
  EXPECT_EQ(code_of(append_variable_record(out, 1000, many)), "102110");
  many.texts.resize(9000);
  many.dimensions[0] = many.element_count = 9000;
  EXPECT_EQ(code_of(append_variable_record(out, 1000, many)), "ok");
}

TEST(SaveRecords, GroupHoldsEveryVariableOfItsClassAndTypeInNumberOrder) {
  std::vector<vm::Variable> table(1006);
  table[5] = make_variable(vm::type_text, {}, 2);  // a system variable is never saved
  table[1000] = make_variable(vm::type_text, {}, 2);
  table[1001] = make_variable(vm::type_text, {}, 1);
  table[1002] = make_variable(vm::type_integer, {}, 2);
  table[1003] = make_variable(vm::type_text, {2}, 2);
  table[1005] = make_variable(vm::type_text, {}, 2);
  table[1000].texts[0] = "a";
  table[1003].texts = {"b", "c"};
  table[1005].texts[0] = "d";
  Bytes record;
  ASSERT_EQ(code_of(append_group_record(record, table, 2, vm::type_text)), "ok");
  RecordView r;
  ASSERT_EQ(code_of(read_record(record, r)), "ok");
  EXPECT_EQ(r.kind, kind_group);
  EXPECT_EQ(r.stored, r.raw);
  std::vector<vm::Variable> fresh = table;
  for (int n : {1000, 1003, 1005}) fresh[n] = make_variable(vm::type_text, n == 1003 ? std::vector<std::uint32_t>{2} : std::vector<std::uint32_t>{}, 2);
  RestoredGroup group;
  ASSERT_EQ(code_of(decode_group(r.payload, fresh, "g.sd", group)), "ok");
  std::vector<std::uint32_t> numbers;
  for (auto& [n, values] : group.members) {
    numbers.push_back(n);
    apply_values(values, fresh[n]);
  }
  EXPECT_EQ(numbers, (std::vector<std::uint32_t>{1000, 1003, 1005}));
  EXPECT_EQ(fresh[1003].texts, table[1003].texts);
  EXPECT_EQ(fresh[1005].texts[0], "d");
}

TEST(SaveRecords, LayerImageComesBackPixelForPixel) {
  RecordingReporter quiet;
  graphics::LayerRecord layer;
  auto pixels = graphics::PixelBuffer::allocate(7, 5, quiet);
  ASSERT_TRUE(pixels);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x)
      for (int c = 0; c < 4; ++c) pixels->pixel(x, y)[c] = static_cast<std::uint8_t>(x * 31 + y * 7 + c * 50);
  graphics::install_image(layer, std::move(*pixels));
  Bytes record;
  ASSERT_EQ(code_of(append_layer_record(record, layer)), "ok");
  RecordView r;
  ASSERT_EQ(code_of(read_record(record, r)), "ok");
  EXPECT_EQ(r.kind, kind_layer);
  Bytes raw;
  ASSERT_EQ(code_of(unpack_zlib(r, 1 << 20, raw)), "ok");
  ASSERT_EQ(raw.size(), layer_raw_prefix + 7 * 5 * 4);
  EXPECT_EQ(get_u32(raw, 0), property_image_bytes);
  EXPECT_EQ(get_u32(raw, 8 + 136), 7u);
  EXPECT_EQ(get_u32(raw, 8 + 140), 5u);
  LayerPixels back;
  ASSERT_EQ(code_of(decode_layer(raw, "W0/a", back)), "ok");
  EXPECT_EQ(back.width, 7);
  EXPECT_EQ(back.height, 5);
  const auto& original = *layer.owned_pixels;
  EXPECT_EQ(std::memcmp(back.pixels.data(), original.data(), back.pixels.size()), 0);
}

TEST(SaveRecords, MemorySavesPackAndUnpackWhole) {
  MemoryImages images;
  PreparedBlocks blocks;
  vm::Variable v = make_variable(vm::type_integer, {100});
  for (int k = 0; k < 100; ++k) v.integers[k] = k * k;
  Bytes rec;
  ASSERT_FALSE(append_variable_record(rec, 1000, v));
  blocks.put(3, rec);
  ASSERT_FALSE(build_image({}, ImageIndex{}, blocks, images[0]));
  ASSERT_FALSE(build_image({}, ImageIndex{}, blocks, images[499]));
  Bytes combined;
  ASSERT_EQ(code_of(pack_memory_saves(images, combined)), "ok");
  RecordView r;
  ASSERT_FALSE(read_record(combined, r));
  EXPECT_EQ(r.raw, images[0].size() + images[499].size() + 8 * 500);
  MemoryImages back;
  back[7] = {1, 2, 3};  // unpacking replaces every slot, empty ones too
  ASSERT_EQ(code_of(unpack_memory_saves(combined, back)), "ok");
  EXPECT_EQ(back, images);
}

// ---- the load checks, in order ------------------------------------------

struct VariableCase {
  const char* what;
  VariableRaw raw;
  std::uint8_t dest_type;
  std::vector<std::uint32_t> dest_dims;
  std::string expected;
};

Bytes int_values(std::size_t n) { return Bytes(n * 8, 1); }

TEST(SaveLoadChecks, VariableRecordsAreCheckedInOrder) {
  auto texts = [](std::vector<std::pair<std::string, std::optional<std::uint32_t>>> items) {
    Bytes b;
    for (auto& [t, len] : items) put_text(b, t, len);
    return b;
  };
  const std::vector<VariableCase> cases = {
      {"a good integer array", {1, {2, 3}, {}, {}, int_values(6)}, 1, {2, 3}, "ok"},
      {"type differs", {2, {2, 3}, {}, {}, int_values(6)}, 1, {2, 3}, "102120"},
      // The type check comes first, so a wrong type with wrong dimensions is 102120.
      {"type differs before dimensions", {2, {9}, {}, {}, int_values(9)}, 1, {2, 3}, "102120"},
      {"type outside 1-3", {7, {}, {}, {}, int_values(1)}, 1, {}, "102120"},
      {"more than 8 dimensions", {1, {1, 1, 1, 1, 1, 1, 1, 1, 1}, {}, {}, int_values(1)}, 1, {1, 1, 1, 1, 1, 1, 1, 1}, "900000"},
      {"value size over 40,000,000", {1, {}, {}, 40000001u, int_values(1)}, 1, {}, "108070"},
      {"value size before dimensions", {1, {4}, {}, 40000001u, int_values(4)}, 1, {}, "108070"},
      {"array into a plain variable", {1, {1}, {}, {}, int_values(1)}, 1, {}, "108080"},
      {"plain into an array", {1, {}, {}, {}, int_values(1)}, 1, {1}, "108080"},
      {"10 x 20 into 10 x 30", {1, {10, 20}, {}, {}, int_values(200)}, 1, {10, 30}, "108090"},
      {"value size not count x 8", {1, {2, 3}, {}, 40, int_values(5)}, 1, {2, 3}, "900000"},
      {"values shorter than their size", {1, {2, 3}, {}, 48, int_values(5)}, 1, {2, 3}, "900000"},
      {"values longer than their size", {1, {}, {}, 8, int_values(2)}, 1, {}, "900000"},
      {"a dimension count past the bytes", {1, {}, 8u, {}, {}}, 1, {1, 1, 1, 1, 1, 1, 1, 1}, "900000"},
      {"good texts", {3, {2}, {}, {}, texts({{"ab", {}}, {"", {}}})}, 3, {2}, "ok"},
      {"a text of 4097 bytes", {3, {2}, {}, {}, texts({{"ab", {}}, {std::string(4097, 'q'), {}}})}, 3, {2}, "box"},
      {"a text running past the values", {3, {}, {}, {}, texts({{"ab", 50u}})}, 3, {}, "900000"},
      {"fewer texts than elements", {3, {3}, {}, {}, texts({{"ab", {}}, {"c", {}}})}, 3, {3}, "900000"},
      {"bytes after the last text", {3, {1}, {}, {}, texts({{"ab", {}}, {"c", {}}})}, 3, {1}, "900000"},
  };
  for (const VariableCase& c : cases) {
    const vm::Variable dest = make_variable(c.dest_type, c.dest_dims);
    RestoredValues values;
    const Failure f = decode_variable(c.raw.bytes(), dest, "bad.sd", values);
    EXPECT_EQ(code_of(f), c.expected) << c.what;
    if (c.expected == "box") {
      EXPECT_NE(f->text.find("[bad.sd]"), std::string::npos) << "the box names the file";
    }
  }
  const Failure type = decode_variable(VariableRaw{3, {}, {}, {}, texts({{"", {}}})}.bytes(),
                                       make_variable(1, {}), "x", *std::make_unique<RestoredValues>());
  ASSERT_TRUE(type);
  EXPECT_EQ(type->args, (std::vector<ReportArg>{std::string("text")}));
}

TEST(SaveLoadChecks, LayerRecordsAreCheckedInOrder) {
  struct Case {
    const char* what;
    Bytes raw;
    std::string expected;
  };
  const Bytes px(2 * 3 * 4, 9);
  const std::vector<Case> cases = {
      {"good", layer_raw(2, 3, px), "ok"},
      {"property image of 1679", layer_raw(2, 3, px, 1679), "108110"},
      {"wider than 8192", layer_raw(8193, 1, px), "100010"},
      {"width zero", layer_raw(0, 3, px), "900000"},
      {"height negative", layer_raw(2, 0x80000000u, px), "900000"},
      // 8192 x 2^17 is 4 GiB: no pixel buffer takes it.
      {"a size no buffer holds", layer_raw(8192, 1u << 17, px), "104030"},
      {"pixel size not width x 4 x height", layer_raw(2, 3, px, property_image_bytes, 20), "900000"},
      {"fewer pixels than the size", layer_raw(2, 3, Bytes(20, 0), property_image_bytes, 24), "900000"},
      {"short of the property image", Bytes{0x90, 6, 0, 0, 0, 0, 0, 0, 1}, "900000"},
  };
  for (const Case& c : cases) {
    LayerPixels out;
    const Failure f = decode_layer(c.raw, "W0/x", out);
    EXPECT_EQ(code_of(f), c.expected) << c.what;
  }
  LayerPixels out;
  const Failure wide = decode_layer(layer_raw(8193, 7, px), "W0/x", out);
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->text, image_too_wide_box(8193, 7)) << "the box comes with the report";
}

TEST(SaveLoadChecks, RecordHeadersAndPayloadSizesAreChecked) {
  struct Case {
    const char* what;
    RecordBytes record;
    bool zlib_form;
    std::string expected;
  };
  const Bytes raw = VariableRaw{1, {}, {}, {}, int_values(1)}.bytes();
  auto variable = [&](auto edit) {
    RecordBytes r;
    r.payload = snappy(raw);
    r.raw_default = static_cast<std::uint32_t>(raw.size());
    edit(r);
    return r;
  };
  const Bytes layer = layer_raw(1, 1, Bytes(4, 1));
  auto layer_record_bytes = [&](auto edit) {
    RecordBytes r;
    r.kind = kind_layer;
    r.payload = zlib(layer);
    r.raw_default = static_cast<std::uint32_t>(layer.size());
    edit(r);
    return r;
  };
  const std::vector<Case> cases = {
      {"good variable", variable([](RecordBytes&) {}), false, "ok"},
      {"kind 3", variable([](RecordBytes& r) { r.kind = 3; }), false, "900000"},
      {"second byte not 1", variable([](RecordBytes& r) { r.one = 0; }), false, "900000"},
      {"stored size past the bytes", variable([](RecordBytes& r) { r.stored = 1000; }), false, "900000"},
      {"raw size not what Snappy gives", variable([](RecordBytes& r) { r.raw = 99; }), false, "900000"},
      {"raw size over the limit", variable([](RecordBytes& r) { r.raw = 0x7FFFFFFF; }), false, "900000"},
      {"not Snappy", variable([](RecordBytes& r) { r.payload = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}; }), false, "box"},
      {"good layer", layer_record_bytes([](RecordBytes&) {}), true, "ok"},
      {"layer raw size beyond zlib's reach", layer_record_bytes([](RecordBytes& r) { r.raw = 0x7FFFFFFF; }), true, "900000"},
      {"layer raw size short of the stream", layer_record_bytes([](RecordBytes& r) { r.raw = 100; }), true, "900000"},
      {"layer raw size beyond the stream", layer_record_bytes([](RecordBytes& r) { r.raw = r.raw_default + 1; }), true, "900000"},
      {"not zlib", layer_record_bytes([](RecordBytes& r) { r.payload.assign(40, 0x55); }), true, "box"},
  };
  for (const Case& c : cases) {
    const Bytes bytes = c.record.bytes();
    RecordView r;
    Failure f = read_record(bytes, r);
    Bytes out;
    if (!f) f = c.zlib_form ? unpack_zlib(r, 1 << 20, out) : unpack_snappy(r, max_variable_raw, out);
    EXPECT_EQ(code_of(f), c.expected) << c.what;
  }
}

TEST(SaveLoadChecks, GroupMembersMustNameScriptVariables) {
  std::vector<vm::Variable> table(1003);
  table[1000] = make_variable(vm::type_integer, {});
  table[1001] = make_variable(vm::type_integer, {});
  const Bytes raw = VariableRaw{1, {}, {}, {}, int_values(1)}.bytes();
  for (std::uint16_t number : {std::uint16_t{999}, std::uint16_t{1003}, std::uint16_t{0}}) {
    Bytes payload = variable_record(raw, 1000);
    const Bytes bad = variable_record(raw, number);
    payload.insert(payload.end(), bad.begin(), bad.end());
    RestoredGroup group;
    EXPECT_EQ(code_of(decode_group(payload, table, "g", group)), "900000") << number;
  }
  // A member of another kind, and a member cut short.
  RecordBytes layer;
  layer.kind = kind_layer;
  RestoredGroup group;
  EXPECT_EQ(code_of(decode_group(layer.bytes(), table, "g", group)), "900000");
  Bytes cut = variable_record(raw, 1000);
  cut.pop_back();
  EXPECT_EQ(code_of(decode_group(cut, table, "g", group)), "900000");
}

TEST(SaveLoadChecks, CombinedBlockIsCheckedWholeBeforeAnySlotChanges) {
  MemoryImages images;
  PreparedBlocks blocks;
  blocks.put(1, variable_record(VariableRaw{1, {}, {}, {}, int_values(1)}.bytes(), 1000));
  ASSERT_FALSE(build_image({}, ImageIndex{}, blocks, images[2]));
  Bytes good;
  ASSERT_FALSE(pack_memory_saves(images, good));

  auto slot_entry = [](const Bytes& image, std::optional<std::uint32_t> raw = {}) {
    Bytes e;
    const Bytes z = zlib(image, 1);
    append_u32(e, raw.value_or(static_cast<std::uint32_t>(image.size())));
    append_u32(e, static_cast<std::uint32_t>(z.size()));
    e.insert(e.end(), z.begin(), z.end());
    return e;
  };
  // A combined payload with slot 0 as given and the rest empty.
  auto combined = [](const Bytes& first_slot, std::optional<std::uint32_t> raw_total = {}, std::size_t slots = 500) {
    Bytes payload = first_slot;
    std::uint64_t total = 8 * 500;
    if (first_slot.size() >= 8) total += get_u32(first_slot, 0) - 0u;
    for (std::size_t k = 1; k < slots; ++k) append_u32(payload, 0), append_u32(payload, 0);
    RecordBytes r;
    r.payload = payload;
    r.raw = raw_total.value_or(static_cast<std::uint32_t>(total));
    return r.bytes();
  };
  Bytes with_1023;
  PreparedBlocks high;
  high.put(1023, variable_record(VariableRaw{1, {}, {}, {}, int_values(1)}.bytes()));
  ASSERT_FALSE(build_image({}, ImageIndex{}, high, with_1023));
  Bytes not_image(5000, 7);
  Bytes empty_with_stored;
  append_u32(empty_with_stored, 0);
  append_u32(empty_with_stored, 4);
  empty_with_stored.insert(empty_with_stored.end(), 4, 0);
  Bytes bad_stream;
  append_u32(bad_stream, 100);
  append_u32(bad_stream, 10);
  bad_stream.insert(bad_stream.end(), 10, 0x5A);

  struct Case {
    const char* what;
    Bytes record;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"as packed", good, "ok"},
      {"slot image valid", combined(slot_entry(images[2])), "ok"},
      {"outer raw size wrong", combined(slot_entry(images[2]), 17), "900000"},
      {"a slot image that is no save image", combined(slot_entry(not_image)), "900000"},
      {"a memory image with block 1023", combined(slot_entry(with_1023)), "900000"},
      {"slot raw size not what zlib gives", combined(slot_entry(images[2], static_cast<std::uint32_t>(images[2].size() + 1))), "box"},
      {"slot raw size beyond zlib's reach", combined(slot_entry(images[2], 0xFFFFFFF0u)), "900000"},
      {"an empty slot with stored bytes", combined(empty_with_stored), "900000"},
      {"a slot that is not zlib", combined(bad_stream), "box"},
      {"fewer than 500 slots", combined(slot_entry(images[2]), {}, 499), "900000"},
  };
  for (const Case& c : cases) {
    MemoryImages out;
    EXPECT_EQ(code_of(unpack_memory_saves(c.record, out)), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace kivra::save::testing
