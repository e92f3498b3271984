// Pack reading against its peers in the same run: opening 100 packs of
// 200,000 entries in all, looking up names among 100,000 entries, and reading
// deflated entries through the pack table against bare zlib uncompress of
// the same stored bytes, and reading a stored entry that must be repaired
// against reading it intact.
#include "base/report.h"
#include "resources/compression.h"
#include "resources/game_names.h"
#include "resources/memory_file.h"
#include "resources/notices.h"
#include "resources/pack_table.h"
#include "resources/pack_writer.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace kivra;

// Times a single call; the read benchmarks below call it over several rounds and keep the smallest
// result.
template <class F>
double seconds(F&& f) {
  auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The opener holds the shared pointer by value, so the bytes live as long as any copy of the
// source, and each open gets a new MemoryFile over the same buffer.
PackSource memory_source(std::vector<std::uint8_t> bytes, std::string path) {
  auto shared = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
  PackSource s;
  s.path = std::move(path);
  s.open = [shared] { return std::make_unique<MemoryFile>(shared); };
  return s;
}

std::string entry_name(int pack, int i) {
  return "cg\\p" + std::to_string(pack) + "\\image_" + std::to_string(i) + ".png";
}

// Text-like data that deflates about 3:1.
std::vector<std::uint8_t> script_like(std::size_t n, std::uint32_t seed) {
  static const char* words[] = {"layer ", "sound ", "wait ", "text ", "\"Hello\" ", "x=12 ",
                                "goto ", "label_", "\r\n", "if ", "y=340 "};
  std::vector<std::uint8_t> v;
  // The added 7 keeps seed 0 from giving state 0, on which the xorshift steps below would stay at
  // 0 for ever.
  std::uint32_t x = seed * 2654435761u + 7;
  while (v.size() < n) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    // The 11 must match the number of words in the table. The copy loop cuts the last word short,
    // so the result is exactly n bytes.
    const char* w = words[x % 11];
    while (*w && v.size() < n) v.push_back(static_cast<std::uint8_t>(*w++));
    if (x % 7 == 0 && v.size() < n) v.push_back(static_cast<std::uint8_t>('0' + x % 10));
  }
  return v;
}

// Counts repair traces, to be sure the damaged entry was repaired.
class CountingNotices : public Notices {
public:
  void message(std::string_view) override {}
  // Counts every trace whatever its text, so the count shows repairs only if the table using it
  // has nothing else to trace.
  void trace(std::string_view) override { ++traces; }
  int traces = 0;
};

}  // namespace

int main() {
  RecordingReporter reporter;
  NullNotices notices;
  PackWriteOptions small;
  small.repair = false;

  // Opening: 100 packs, 2,000 entries each.
  std::vector<PackSource> sources;
  for (int p = 0; p < 100; ++p) {
    std::vector<PackInputFile> files;
    // The entries are empty, so opening is timed on names and entry records, not on file data.
    for (int i = 0; i < 2000; ++i) files.push_back({entry_name(p, i), {}});
    sources.push_back(memory_source(write_pack(files, small).image.bytes, "pack"));
  }
  PackTable table(PackSettings::defaults(), reporter, notices);
  // This table stays open for the look-up run below, which needs it filled first.
  double t_open = seconds([&] { table.open(sources); });
  std::printf("BENCH pack_open_200k_entries %.1f ms\n", t_open * 1e3);

  // Look-up among 100,000 names (the first 50 packs), every name once.
  std::vector<std::string> names;
  for (int p = 0; p < 50; ++p)
    for (int i = 0; i < 2000; ++i) names.push_back(entry_name(p, i));
  std::size_t found = 0;
  double t_look = seconds([&] {
    for (int round = 0; round < 5; ++round)
      for (const auto& n : names) {
        PackHit hit;
        found += table.lookup(n, hit) == 2;
      }
  });
  // With every name found, the divisor is 5 rounds of 100,000, or 500,000. The fallback to 1
  // avoids dividing by zero when nothing is found.
  std::printf("BENCH pack_lookup %.0f ns\n", t_look * 1e9 / double(found ? found : 1));

  // Reading deflated entries against bare uncompress of the same bytes.
  std::vector<PackInputFile> files;
  for (int i = 0; i < 16; ++i) files.push_back({"kvbin\\kvt" + std::to_string(i) + ".kbn",
                                                script_like(512 * 1024, i)});
  auto image = write_pack(files).image;
  PackTable one(PackSettings::defaults(), reporter, notices);
  one.open({memory_source(image.bytes, "one")});
  std::vector<std::vector<std::uint8_t>> stored;
  // Cuts each entry's stored bytes, still deflated, out of the pack image, so the bare run
  // inflates the same input as the table.
  for (const auto& e : image.entries)
    stored.emplace_back(image.bytes.begin() + static_cast<std::ptrdiff_t>(e.data_offset),
                        image.bytes.begin() + static_cast<std::ptrdiff_t>(e.data_offset + e.stored_size));
  std::vector<std::uint8_t> out(512 * 1024);
  // Starts far above any real time, so the first round always replaces it.
  double best_plain = 1e9, best_pack = 1e9;
  for (int round = 0; round < 5; ++round) {
    best_plain = std::min(best_plain, seconds([&] {
      for (const auto& s : stored) {
        // Set afresh for each entry, to offer the whole 512 KiB buffer as room for the output.
        std::size_t len = out.size();
        compression::zlib_uncompress(out.data(), len, s.data(), s.size());
      }
    }));
    // This side also pays for normalising the name, the look-up and a fresh output vector per
    // entry, while the bare side reuses one buffer.
    best_pack = std::min(best_pack, seconds([&] {
      for (const auto& f : files) {
        PackHit hit;
        std::string n = normalise_name(f.name);
        std::vector<std::uint8_t> data;
        if (one.lookup(n, hit) == 2) one.read_entry(hit, n, data);
      }
    }));
  }
  // 16 entries of half a MiB make 8, counted in uncompressed size.
  double mb = 16 * 0.5;
  std::printf("BENCH pack_read_zlib %.0f MB/s\n", mb / best_pack);
  std::printf("RATIO pack_read_vs_zlib %.2f\n", best_plain / best_pack);

  // A stored 4 MB entry with one damaged 1 KiB block, repaired on every
  // read, against the same entry intact.
  PackWriteOptions stored_options;
  // Without compression, an offset into the stored data is the same offset into the file's
  // contents.
  stored_options.compress = false;
  auto big = script_like(4 << 20, 99);
  auto stored_image = write_pack({{"bg\\big.bmp", big}}, stored_options).image;
  auto damaged_bytes = stored_image.bytes;
  // Flipping all eight bits makes sure the byte changes. Byte 1,500,000 falls in block 1464 of
  // 1,024 bytes, counted from the entry's start. The change is made in a copy, so the intact image
  // keeps its bytes.
  damaged_bytes[stored_image.entries[0].data_offset + 1500000] ^= 0xFF;
  CountingNotices traces;
  PackTable intact(PackSettings::defaults(), reporter, notices);
  PackTable damaged(PackSettings::defaults(), reporter, traces);
  intact.open({memory_source(stored_image.bytes, "intact")});
  damaged.open({memory_source(damaged_bytes, "damaged")});
  // The comparison with the original is inside the timed call for both tables. A failed look-up
  // leaves data empty, which compares unequal and returns false.
  auto read_big = [&](const PackTable& t) {
    PackHit hit;
    std::vector<std::uint8_t> data;
    if (t.lookup("bg\\big.bmp", hit) == 2) t.read_entry(hit, "bg\\big.bmp", data);
    return data == big;
  };
  bool all_right = true;
  double best_intact = 1e9, best_repair = 1e9;
  for (int round = 0; round < 5; ++round) {
    // The &= makes one wrong read in any round stick until the final check.
    best_intact = std::min(best_intact, seconds([&] { all_right &= read_big(intact); }));
    best_repair = std::min(best_repair, seconds([&] { all_right &= read_big(damaged); }));
  }
  std::printf("BENCH pack_repair_read %.0f MB/s\n", 4.0 / best_repair);
  std::printf("RATIO pack_repair_vs_intact_read %.2f\n", best_intact / best_repair);
  // Fails the run if any read gave wrong contents, or if the damaged table left no trace and so
  // the repair path can't be shown to have run.
  if (!all_right || traces.traces == 0) return 1;
  // All the tables share this reporter, so a single report from any of them fails the benchmark.
  return reporter.requests.empty() ? 0 : 1;
}
