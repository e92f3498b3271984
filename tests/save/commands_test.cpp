// The save commands from scripts: every block kind through a file and a
// memory save, the combined block, the name and range rules, the load
// checks as a script meets them, and hostile saves that change nothing.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "graphics/layers/pixel_buffer.h"
#include "save/save_image.h"
#include "save/save_messages.h"
#include "save_bytes.h"
#include "save_harness.h"

namespace kivra::save::testing {
namespace {

// A layer W0/NAME of w x h whose pixels say where they are.
graphics::LayerRecord& coded_layer(SaveHarness& h, const std::string& name, int w, int h_, std::uint8_t tag) {
  trees::Node* node = h.tree.create_layer("W0/" + name, 5);
  EXPECT_NE(node, nullptr);
  graphics::LayerRecord& r = *graphics::layer_of(*node);
  RecordingReporter quiet;
  auto pixels = graphics::PixelBuffer::allocate(w, h_, quiet);
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = pixels->pixel(x, y);
      p[0] = static_cast<std::uint8_t>(x), p[1] = static_cast<std::uint8_t>(y), p[2] = tag, p[3] = static_cast<std::uint8_t>(x + y);
    }
  graphics::install_image(r, std::move(*pixels));
  return r;
}

bool same_pixels(const graphics::PixelBuffer& a, const graphics::PixelBuffer& b) {
  if (a.width() != b.width() || a.height() != b.height()) return false;
  for (int y = 0; y < a.height(); ++y)
    if (std::memcmp(a.row(y), b.row(y), a.stride()) != 0) return false;
  return true;
}

TEST(SaveCommands, EveryBlockKindGoesThroughAFileAndComesBack) {
  SaveHarness h;
  graphics::LayerRecord& saved_layer = coded_layer(h, "pic", 9, 6, 0x70);
  const graphics::PixelBuffer saved_pixels = saved_layer.owned_pixels->clone();
  saved_layer.x = 5;  // properties are not part of the block
  saved_layer.opacity = 100;
  saved_layer.has_alpha = true;
  ASSERT_TRUE(h.run(R"(
.var grid int[2,3] class=1
.var name text class=2
.var notes text[2] class=2
.var level int = 3 class=2
.var copy int[2,3]
.var later text class=2
grid[1,2] = 42
grid[0,0] = -7
name = "alice"
notes[1] = "x"
save_data data=1 var=#grid
; the largest class and the largest type given: class 2, texts
save_data data=2 integers1=1 texts2=1
save_data data=3 layer="pic"
save_data file="Slot01"
grid[1,2] = 0
name = "bob"
notes[1] = ""
level = 9
later = "set after the save"
load_data file="slot01" data=1 var=#copy
load_data file="SLOT01.sd" data=2
load_data file="slot01" data=3 layer="pic"
)"));
  EXPECT_EQ(h.numbers(), std::vector<int>{});
  EXPECT_TRUE(std::filesystem::exists(h.file("slot01.sd")));
  EXPECT_EQ(h.var("copy").integers, (std::vector<std::int64_t>{-7, 0, 0, 0, 0, 42}));
  EXPECT_EQ(h.i("grid", 5), 0) << "a block goes into the variable the load names";
  EXPECT_EQ(h.t("name"), "alice");
  EXPECT_EQ(h.t("notes", 1), "x");
  EXPECT_EQ(h.i("level"), 9) << "an integer of class 2 is not in the text group";
  EXPECT_EQ(h.t("later"), "") << "a text of class 2 saved empty comes back empty";
  // The layer: the saved size and pixels, key 1, default properties.
  graphics::LayerRecord* restored = h.layer("W0/pic");
  ASSERT_NE(restored, nullptr);
  ASSERT_TRUE(restored->owned_pixels);
  EXPECT_TRUE(same_pixels(*restored->owned_pixels, saved_pixels));
  EXPECT_EQ(restored->width, 9);
  EXPECT_EQ(restored->height, 6);
  EXPECT_EQ(h.tree.find("W0/pic", trees::Kind::leaf)->key(), 1);
  EXPECT_EQ(restored->x, 0);
  EXPECT_EQ(restored->opacity, 256);
  EXPECT_FALSE(restored->has_alpha);
  EXPECT_TRUE(h.ctx.blocks.numbers().empty()) << "written blocks are released";
}

TEST(SaveCommands, MemorySavesAndTheCombinedBlock) {
  SaveHarness h;
  ASSERT_TRUE(h.run(R"(
.var n int
.var back int[3]
n = 7
save_data data=1 var=#n
save_data slot=3
n = 8
save_data data=1 var=#n
save_data slot=499
; slot 3 gets a second block; its first stays
n = 9
save_data data=2 var=#n
save_data slot=3
save_data slot=99999
save_data file="all"
; slot 3 changes after the pack, and the pack brings it back
n = 100
save_data data=1 var=#n
save_data slot=3
load_data file="all" data=1024
load_data slot=3 data=1 var=#n
back[0] = n
load_data slot=499 data=1 var=#n
back[1] = n
load_data slot=3 data=2 var=#n
back[2] = n
)"));
  EXPECT_EQ(h.numbers(), std::vector<int>{});
  EXPECT_EQ(h.var("back").integers, (std::vector<std::int64_t>{7, 8, 9}));
  EXPECT_TRUE(h.ctx.memory.image(0).empty());
}

struct ErrorCase {
  const char* what;
  std::string script;
  std::vector<int> numbers;
};

void run_error_cases(const std::vector<ErrorCase>& cases) {
  for (const ErrorCase& c : cases) {
    SaveHarness h;
    ASSERT_TRUE(h.run(".var n int\n.var t text\n" + c.script)) << c.what;
    EXPECT_EQ(h.numbers(), c.numbers) << c.what;
  }
}

TEST(SaveCommands, NamesAndRangesAreChecked) {
  run_error_cases({
      {"a name of 32 bytes", "save_data file=\"" + std::string(32, 'a') + "\"", {}},
      {"a name of 33 bytes", "save_data file=\"" + std::string(33, 'a') + "\"", {102160}},
      {"a folder separator", "save_data file=\"a\\\\b\"", {102150}},
      {"a slash is a separator", "save_data file=\"a/b\"", {102150}},
      {"a drive", "save_data file=\"c:x\"", {102150}},
      {"loading names the same way", "load_data file=\"a/b\" data=1 var=#n", {102150}},
      {"data number 0", "save_data data=0 var=#n", {101000}},
      {"data number 1024 is the combined block's", "save_data data=1024 var=#n", {101000}},
      {"preparing a number twice", "save_data data=5 var=#n\nsave_data data=5 var=#n", {102170}},
      {"memory slot 500", "save_data slot=500", {101000}},
      {"memory slot -1", "save_data slot=-1", {101000}},
      {"block 1023 into a memory save", "save_data data=1023 var=#n\nsave_data slot=0", {101000}},
      {"packing twice", "save_data slot=99999\nsave_data slot=99999", {102170}},
      {"loading block 1025", "load_data file=\"a\" data=1025 var=#n", {101000}},
      {"loading block 1023 from memory", "load_data slot=0 data=1023 var=#n", {101000}},
      {"an empty memory save", "load_data slot=0 data=1 var=#n", {108030}},
      {"no variable named", "save_data data=1 var=n", {900070}},
      {"a missing layer", "save_data data=1 layer=\"nothing\"", {101250}},
      {"a missing file", "load_data file=\"none\" data=1 var=#n", {102100}},
      {"an absent block", "save_data data=1 var=#n\nsave_data file=\"a\"\nload_data file=\"a\" data=2 var=#n", {102140}},
      {"a missing destination layer, before the file is read",
       "save_data data=1 var=#n\nsave_data file=\"a\"\nload_data file=\"a\" data=1 layer=\"nothing\"", {101250}},
  });
  SaveHarness h;
  ASSERT_TRUE(h.run(".var n int\nsave_data file=\"x.sd\"\nsave_data file=\"NoExt\"\nsave_data data=5 var=#n\nsave_data data=5 var=#n"));
  EXPECT_TRUE(std::filesystem::exists(h.file("x.sd")));
  EXPECT_TRUE(std::filesystem::exists(h.file("noext.sd")));
  ASSERT_EQ(h.reporter.requests.size(), 1u);
  EXPECT_EQ(h.reporter.requests[0].args,
            (std::vector<ReportArg>{std::string("save_data"), std::string("data"), std::int64_t{5}}));
  SaveHarness missing;
  ASSERT_TRUE(missing.run(".var n int\nload_data file=\"None\" data=1 var=#n"));
  ASSERT_EQ(missing.reporter.requests.size(), 1u);
  EXPECT_EQ(missing.reporter.requests[0].args,
            (std::vector<ReportArg>{std::string("load_data"), std::string("file"), std::string("none.sd")}));
}

// A save file built byte by byte, then a script that loads from it.
struct Hostile {
  const char* what;
  Bytes image;
  std::string load;
  std::vector<int> numbers;
  bool box = false;
};

TEST(SaveCommands, DamagedOrHostileSavesGiveTheirMessageAndChangeNothing) {
  const Bytes good_int = VariableRaw{1, {}, {}, {}, [] { Bytes b; put_i64(b, 55); return b; }()}.bytes();
  const Bytes ten_by_twenty = VariableRaw{1, {10, 20}, {}, {}, Bytes(200 * 8, 0)}.bytes();
  Bytes long_text;
  put_text(long_text, std::string(4097, 'q'));
  const Bytes text_4097 = VariableRaw{3, {}, {}, {}, long_text}.bytes();
  const Bytes real_raw = VariableRaw{2, {}, {}, {}, Bytes(8, 0)}.bytes();
  // A group whose first member is good and whose second is refused.
  RecordBytes group;
  group.kind = kind_group;
  group.payload = variable_record(good_int, 1000);
  const Bytes bad_member = variable_record(real_raw, 1001);
  group.payload.insert(group.payload.end(), bad_member.begin(), bad_member.end());
  group.raw_default = static_cast<std::uint32_t>(group.payload.size());
  const Bytes wide_layer = layer_record(layer_raw(8193, 1, Bytes(8193 * 4, 1)));
  auto image = [](std::uint32_t n, const Bytes& record) {
    ImageBytes b;
    b.blocks = {{n, record}};
    return b.bytes();
  };
  ImageBytes old;
  old.blocks = {{1, variable_record(good_int)}};
  old.version = 479;
  const std::vector<Hostile> cases = {
      {"version 479", old.bytes(), "load_data file=\"f\" data=1 var=#n", {108040}},
      {"not a save", Bytes(5000, 'x'), "load_data file=\"f\" data=1 var=#n", {108030}},
      {"a group with a refused member", image(2, group.bytes()), "load_data file=\"f\" data=2", {102120}},
      {"10 x 20 into 10 x 30", image(1, variable_record(ten_by_twenty)), "load_data file=\"f\" data=1 var=#grid", {108090}},
      {"a text of 4097 bytes", image(1, variable_record(text_4097)), "load_data file=\"f\" data=1 var=#t", {}, true},
      {"a layer block into a variable", image(1, wide_layer), "load_data file=\"f\" data=1 var=#n", {108050}},
      {"a variable block into a layer", image(1, variable_record(good_int)), "load_data file=\"f\" data=1 layer=\"pic\"", {108100}},
      {"a layer wider than 8192", image(1, wide_layer), "load_data file=\"f\" data=1 layer=\"pic\"", {100010}, true},
      {"a combined block that does not unpack", image(1024, RecordBytes{}.bytes()), "load_data file=\"f\" data=1024", {900000}},
  };
  for (const Hostile& c : cases) {
    SaveHarness h;
    h.write("f.sd", c.image);
    graphics::LayerRecord& before = coded_layer(h, "pic", 4, 4, 1);
    h.ctx.memory.replace(0, Bytes{1, 2, 3});
    ASSERT_TRUE(h.run(".var n int = 11\n.var t text = \"kept\"\n.var grid int[10,30] = 4\n" + c.load)) << c.what;
    EXPECT_EQ(h.numbers(), c.numbers) << c.what;
    EXPECT_EQ(h.boxes.size(), c.box ? 1u : 0u) << c.what;
    if (c.box && c.numbers.empty()) {
      EXPECT_NE(h.boxes[0].find("[f.sd]"), std::string::npos) << c.what;
    }
    EXPECT_EQ(h.i("n"), 11) << c.what;
    EXPECT_EQ(h.t("t"), "kept") << c.what;
    EXPECT_EQ(h.i("grid", 299), 4) << c.what;
    EXPECT_EQ(h.layer("W0/pic"), &before) << c.what;
    EXPECT_EQ(h.ctx.memory.image(0), (Bytes{1, 2, 3})) << c.what;
  }
}

TEST(SaveCommands, PreparedBlocksAreReleasedOnEveryPath) {
  SaveHarness h;
  h.write("junk.sd", Bytes(100, 'j'));
  ASSERT_TRUE(h.run(".var n int\nsave_data data=1 var=#n\nrelease_save\nsave_data data=1 var=#n\nsave_data file=\"junk\""));
  EXPECT_EQ(h.numbers(), std::vector<int>{108030}) << "release_save freed block 1";
  EXPECT_TRUE(h.ctx.blocks.numbers().empty()) << "a refused write releases its blocks too";
  EXPECT_EQ(h.read("junk.sd"), Bytes(100, 'j')) << "and leaves the file alone";
}

// The child runs a save that outgrows its file-size limit: the write fails
// part way, the failure is reported (and the game goes on), and the old save
// is still whole.
TEST(SaveCommands, AWriteThatFailsPartWayLeavesTheOldSave) {
  engine::test::TempFolder temp;
  const std::filesystem::path folder = temp.path() / "s";
  {
    SaveHarness first(folder);
    ASSERT_TRUE(first.run(".var n int = 31\nsave_data data=1 var=#n\nsave_data file=\"keep\""));
    ASSERT_EQ(first.numbers(), std::vector<int>{});
  }
  const Bytes before = [&] {
    std::ifstream in(folder / "keep.sd", std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{64 * 1024, 64 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    SaveHarness h(folder);
    if (!h.start(".var big int[100000]\n.var went_on int\n.label SYSTEM_START\nsave_data data=2 var=#big\n"
                 "save_data file=\"keep\"\nwent_on = 1\nquit\n"))
      _exit(2);
    std::mt19937_64 random(1);
    for (auto& x : h.mutable_var("big").integers) x = static_cast<std::int64_t>(random());
    h.frames(3);
    const bool reported = h.numbers() == std::vector<int>{102110} && !h.reporter.quit;
    _exit(reported && h.i("went_on") == 1 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed write is reported, not fatal";
  const Bytes after = [&] {
    std::ifstream in(folder / "keep.sd", std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }();
  EXPECT_EQ(after, before);
  std::size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder)) files += e.is_regular_file();
  EXPECT_EQ(files, 1u) << "no temporary file is left behind";
}

}  // namespace
}  // namespace kivra::save::testing
