// Crash safety: a child process writes saves in a loop and is killed
// (SIGKILL) at random moments; after every kill the save file holds the
// previous save or the new one, whole, never a broken one.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "save/save_folder.h"
#include "save/save_image.h"
#include "save/save_record.h"
#include "save/variable_record.h"
#include "tests/engine/temp_folder.h"

namespace kivra::save {
namespace {

constexpr int kKills = 120;
constexpr std::size_t kElements = 60000;  // about half a megabyte a save

// A save whose block 1 holds the generation in element 0 and noise that
// compresses badly, so every write takes a while.
std::vector<std::uint8_t> save_of(std::int64_t generation, std::mt19937_64& random) {
  vm::Variable v;
  v.type = vm::type_integer;
  v.dimension_count = 1;
  v.dimensions[0] = v.element_count = kElements;
  v.integers.resize(kElements);
  for (auto& x : v.integers) x = static_cast<std::int64_t>(random());
  v.integers[0] = generation;
  v.integers[kElements - 1] = generation;
  PreparedBlocks blocks;
  std::vector<std::uint8_t> record;
  append_variable_record(record, 1000, v);
  blocks.put(1, std::move(record));
  std::vector<std::uint8_t> image;
  build_image({}, ImageIndex{}, blocks, image);
  return image;
}

// The generation of an intact save, or -1.
std::int64_t generation_of(const std::vector<std::uint8_t>& image) {
  ImageIndex index;
  if (read_image(image, "crash.sd", index) || !index.has(1)) return -1;
  RecordView r;
  if (read_record(block_record(image, index, 1), r)) return -1;
  std::vector<std::uint8_t> raw;
  if (unpack_snappy(r, max_variable_raw, raw)) return -1;
  vm::Variable v;
  v.type = vm::type_integer;
  v.dimension_count = 1;
  v.dimensions[0] = v.element_count = kElements;
  RestoredValues values;
  if (decode_variable(raw, v, "crash.sd", values)) return -1;
  if (values.integers.front() != values.integers.back()) return -1;
  return values.integers.front();
}

TEST(SaveCrashSafety, AKilledWriterLeavesThePreviousOrTheNewSaveWhole) {
  engine::test::TempFolder temp;
  const std::string root = (temp.path() / "save").string();
  SaveFolder folder(root);
  std::mt19937_64 random(42);
  ASSERT_TRUE(folder.write("crash.sd", save_of(0, random)));
  std::int64_t last = 0;
  int killed_mid_run = 0, intact = 0;
  for (int round = 0; round < kKills; ++round) {
    const std::int64_t first = last + 1;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      SaveFolder mine(root);
      std::mt19937_64 noise(static_cast<std::uint64_t>(first));
      for (std::int64_t g = first;; ++g) mine.write("crash.sd", save_of(g, noise));
    }
    std::this_thread::sleep_for(std::chrono::microseconds(2000 + random() % 30000));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    killed_mid_run += WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    const auto bytes = folder.read("crash.sd");
    ASSERT_TRUE(bytes) << "round " << round;
    const std::int64_t g = generation_of(*bytes);
    ASSERT_GE(g, last) << "round " << round << ": the save is broken or older than the last one";
    ++intact;
    last = g;
    // A killed writer may leave its temporary file; the save never depends on it.
    for (const auto& e : std::filesystem::directory_iterator(root))
      if (e.path().filename() != "crash.sd") std::filesystem::remove(e.path());
  }
  EXPECT_EQ(killed_mid_run, kKills);
  EXPECT_EQ(intact, kKills);
  EXPECT_GT(last, 0) << "the children got saves written";
  RecordProperty("kills", killed_mid_run);
  std::printf("[ crash test ] %d kills, %d intact saves afterwards, %lld generations written\n", killed_mid_run,
              intact, static_cast<long long>(last));
}

}  // namespace
}  // namespace kivra::save
