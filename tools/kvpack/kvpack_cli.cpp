/*
 * Runs one pack command per call: kvpack_main parses the options once into an Options value and
 * hands it to the function for the command word. create and update gather host files into memory
 * and share write_out, which builds the image and puts it in place. list, extract and verify walk
 * the entry table through read_entries; the latter two then fetch each entry's data by name
 * through a PackTable. bundle tests a pack through the same table before joining it to a program.
 * The commands return 0 for success, 1 for failed work and 2 for wrong arguments.
 */
#include "tools/kvpack/kvpack_cli.h"

#include "base/byte_cursor.h"
#include "base/cp932.h"
#include "base/default_keys.h"
#include "engine/embedded_data.h"
#include "resources/game_names.h"
#include "resources/pack_format.h"
#include "resources/pack_scan.h"
#include "resources/pack_table.h"
#include "resources/pack_writer.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

namespace kivra::kvpack {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage =
    "usage: kvpack create [options] OUT.kpf DIR_OR_FILE...\n"
    "       kvpack list [options] PACK\n"
    "       kvpack extract [options] PACK OUTDIR\n"
    "       kvpack verify [options] PACK\n"
    "       kvpack update [options] OUT.kpf BASE.kpf DIR_OR_FILE...\n"
    "       kvpack bundle [options] OUT PROGRAM PACK\n"
    "       kvpack --help\n"
    "\n"
    "create   packs every file of each DIR (named by its path inside DIR) and each\n"
    "         FILE (named by its relative path, or its file name when that leads\n"
    "         outside); names use \"\\\" separators and lower case\n"
    "list     prints size, stored size, storage and name of every entry\n"
    "extract  writes every entry below OUTDIR, checking and repairing it first\n"
    "verify   reads every entry and prints ok, repaired or damaged for it\n"
    "update   packs only the files that BASE.kpf lacks or holds with other bytes;\n"
    "         name OUT updateN.kpf (N 1..9) so that it supersedes BASE\n"
    "bundle   copies PROGRAM (the engine) to OUT with PACK appended: a one-file\n"
    "         game; PACK must open and its names match their hashes\n"
    "\n"
    "options:\n"
    "  --mask=N           name mask byte (default 0x5A)\n"
    "  --swaps=A:B,...    name-length swaps in hex (default: the built-in list)\n"
    "  --store            store every entry uncompressed (create)\n"
    "  --no-repair        write no repair records (create)\n"
    "  --format=N         format number written into the header (create, default 555)\n"
    "  --screen-saver     mark the one-file game as a screen saver (bundle)\n";

// mask and swaps are kept apart from write.settings until all arguments are read; the commands use
// the settings built from them, not these two fields.
struct Options {
  PackWriteOptions write;
  std::uint8_t mask = kDefaultPackNameMask;
  std::vector<std::pair<std::uint8_t, std::uint8_t>> swaps{kDefaultPackNameSwaps.begin(),
                                                          kDefaultPackNameSwaps.end()};
  bool screen_saver = false;
  std::vector<std::string> positional;
};

// Base 0 means decimal unless a 0x prefix is followed by something: "0x1F" gives 31, while "0x"
// alone is refused. The whole text must be used up, so "12k" and an empty text give nothing. With
// base 16 passed in, no prefix is accepted.
std::optional<long> parse_number(std::string_view s, int base = 0) {
  if (base == 0) {
    base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
      base = 16;
      s.remove_prefix(2);
    }
  }
  long v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

// The given list replaces the built-in one, so an empty "--swaps=" means no swaps at all.
// "03:A7,10:20" gives the pairs (3, 167) and (16, 32). One trailing comma is accepted, since
// nothing is left after it, but an empty pair between two commas is an error.
bool parse_swaps(std::string_view s, Options& o, std::ostream& err) {
  o.swaps.clear();
  while (!s.empty()) {
    auto comma = s.find(',');
    std::string_view pair = s.substr(0, comma);
    s = comma == std::string_view::npos ? std::string_view() : s.substr(comma + 1);
    auto colon = pair.find(':');
    auto a = colon == std::string_view::npos ? std::nullopt : parse_number(pair.substr(0, colon), 16);
    auto b = colon == std::string_view::npos ? std::nullopt : parse_number(pair.substr(colon + 1), 16);
    if (!a || !b || *a < 0 || *a > 255 || *b < 0 || *b > 255) {
      err << "kvpack: bad swap \"" << pair << "\" (want hex pairs like 03:A7)\n";
      return false;
    }
    o.swaps.emplace_back(static_cast<std::uint8_t>(*a), static_cast<std::uint8_t>(*b));
  }
  return true;
}

std::optional<Options> parse_options(const std::vector<std::string>& args, std::ostream& err) {
  Options o;
  // args[0] is the command word, so parsing starts behind it. Options and positional arguments may
  // be mixed, and options a command has no use for are accepted without a message.
  for (std::size_t i = 1; i < args.size(); ++i) {
    std::string_view a = args[i];
    // Tells a missing key from an empty value: the first gives nothing, the second an empty view
    // that the value's own parser judges.
    auto value = [&](std::string_view key) -> std::optional<std::string_view> {
      if (a.substr(0, key.size()) == key) return a.substr(key.size());
      return std::nullopt;
    };
    if (a == "--store") {
      o.write.compress = false;
    } else if (a == "--no-repair") {
      o.write.repair = false;
    } else if (a == "--screen-saver") {
      o.screen_saver = true;
    } else if (auto v = value("--mask=")) {
      auto n = parse_number(*v);
      if (!n || *n < 0 || *n > 255) {
        err << "kvpack: bad mask \"" << *v << "\"\n";
        return std::nullopt;
      }
      o.mask = static_cast<std::uint8_t>(*n);
    } else if (auto v = value("--swaps=")) {
      if (!parse_swaps(*v, o, err)) return std::nullopt;
    } else if (auto v = value("--format=")) {
      auto n = parse_number(*v);
      if (!n || *n < 0 || *n > 0x7FFFFFFF) {
        err << "kvpack: bad format number \"" << *v << "\"\n";
        return std::nullopt;
      }
      o.write.version = static_cast<std::int32_t>(*n);
    } else if (a.size() > 2 && a.substr(0, 2) == "--") {
      err << "kvpack: unknown option " << a << "\n";
      return std::nullopt;
    } else {
      o.positional.emplace_back(a);
    }
  }
  // Built after the loop because --mask and --swaps may come in either order and both go into the
  // settings.
  o.write.settings = PackSettings::from(o.mask, o.swaps);
  return o;
}

// Reports of the reader, printed for people.
class PrintingReporter : public Reporter {
public:
  explicit PrintingReporter(std::ostream& err) : err_(err) {}
  // Text arguments are treated as CP932 and converted for the terminal with the lossy form, so a
  // bad byte in a name does not stop the report.
  void report(const ReportRequest& r) override {
    err_ << "kvpack: message " << r.number;
    for (const auto& a : r.args) {
      if (auto* s = std::get_if<std::string>(&a))
        err_ << " [" << cp932::to_utf8_lossy(*s) << "]";
      else
        err_ << " " << std::get<std::int64_t>(a);
    }
    err_ << "\n";
  }

private:
  std::ostream& err_;
};

class PrintingNotices : public Notices {
public:
  explicit PrintingNotices(std::ostream& err) : err_(err) {}
  void message(std::string_view t) override { err_ << "kvpack: " << cp932::to_utf8_lossy(t) << "\n"; }
  void trace(std::string_view t) override { err_ << "kvpack: " << cp932::to_utf8_lossy(t) << "\n"; }

private:
  std::ostream& err_;
};

// An empty file gives an empty vector, which is a valid entry; only a failed open or read gives
// nothing.
std::optional<std::vector<std::uint8_t>> read_file(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  if (!f) return std::nullopt;
  std::vector<std::uint8_t> v((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (f.bad()) return std::nullopt;
  return v;
}

// The game name of a host path relative to its root: components joined by
// "\", in code page 932.
std::optional<std::string> game_name(const fs::path& relative) {
  std::string name;
  // A path iterates by component, so the host's own separator does not get into the name:
  // data/bg/a.png becomes data\bg\a.png. One component without a CP932 form makes the whole name
  // fail.
  for (const auto& part : relative) {
    auto cp = cp932::from_utf8(part.string());
    if (!cp) return std::nullopt;
    if (!name.empty()) name += '\\';
    name += *cp;
  }
  return name;
}

// The files named by args[first..]: every file of a folder (named by its
// path inside it, in sorted order) or a file (its relative path, or its
// file name when that leads outside). The target itself is never taken.
std::optional<std::vector<PackInputFile>> collect_inputs(const std::vector<std::string>& args,
                                                         std::size_t first, const fs::path& target,
                                                         std::ostream& err) {
  std::vector<std::pair<fs::path, fs::path>> sources;  // host path, name path
  for (std::size_t i = first; i < args.size(); ++i) {
    fs::path arg = args[i];
    std::error_code ec;
    if (fs::is_directory(arg, ec)) {
      std::vector<std::pair<fs::path, fs::path>> found;
      // The error code forms of the calls are used so that an unreadable folder ends in a message
      // instead of an exception. increment() also runs after each continue and sets ec anew, so
      // what the two tests in the body left there does not end the walk.
      for (fs::recursive_directory_iterator it(arg, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        // OUT may lie inside the folder being packed; without this test an older pack there would
        // go into the new one. When the target does not exist yet, the call gives false and the
        // file is kept.
        if (fs::equivalent(it->path(), target, ec)) continue;
        found.emplace_back(it->path(), it->path().lexically_relative(arg));
      }
      if (ec) {
        err << "kvpack: cannot read folder " << arg << "\n";
        return std::nullopt;
      }
      // Directory order is unspecified, so sorting gives the same pack order for the same files.
      // Each folder is sorted by itself, and the order of the arguments is kept.
      std::sort(found.begin(), found.end());
      sources.insert(sources.end(), found.begin(), found.end());
    } else if (fs::is_regular_file(arg, ec)) {
      fs::path rel = arg.lexically_normal();
      // Normalising comes first, so "a/../b/c.txt" is judged and named as b/c.txt. "../b/c.txt"
      // still starts with ".." and an absolute path is not relative; both are cut down to c.txt.
      bool inside = rel.is_relative() && !rel.empty() && *rel.begin() != "..";
      sources.emplace_back(arg, inside ? rel : arg.filename());
    } else {
      err << "kvpack: no such file or folder " << arg << "\n";
      return std::nullopt;
    }
  }
  std::vector<PackInputFile> files;
  for (const auto& [host, rel] : sources) {
    auto name = game_name(rel);
    if (!name) {
      err << "kvpack: name has no Shift-JIS form: " << rel << "\n";
      return std::nullopt;
    }
    auto data = read_file(host);
    if (!data) {
      err << "kvpack: cannot read " << host << "\n";
      return std::nullopt;
    }
    files.push_back({*name, std::move(*data)});
  }
  return files;
}

// Writes the pack beside the target and renames it into place, so a failed
// run never leaves half a pack under the target's name.
int write_out(const std::vector<PackInputFile>& files, const Options& o, const fs::path& target,
              std::ostream& out, std::ostream& err) {
  auto result = write_pack(files, o.write);
  if (!result.ok) {
    err << "kvpack: " << result.error << "\n";
    return 1;
  }
  // The temporary name is the target's with ".part" added, which keeps it in the same folder,
  // where a rename needs no copy.
  fs::path temp = target;
  temp += ".part";
  {
    std::ofstream f(temp, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(result.image.bytes.data()),
            static_cast<std::streamsize>(result.image.bytes.size()));
    // Writes are buffered, so an error such as a full disk may show only at the flush. This test
    // also catches a failed open, as the stream is then already in a failed state.
    if (!f.flush()) {
      err << "kvpack: cannot write " << temp << "\n";
      return 1;
    }
  }
  // The stream was closed at the end of the block above; Windows does not normally let an open
  // file be renamed.
  std::error_code ec;
  fs::rename(temp, target, ec);
  if (ec) {
    err << "kvpack: cannot write " << target << "\n";
    fs::remove(temp, ec);
    return 1;
  }
  out << "kvpack: wrote " << files.size() << " entries, " << result.image.bytes.size()
      << " bytes to " << target.string() << "\n";
  return 0;
}

int create(const Options& o, std::ostream& out, std::ostream& err) {
  if (o.positional.size() < 2) {
    err << kUsage;
    return 2;
  }
  fs::path target = o.positional[0];
  auto files = collect_inputs(o.positional, 1, target, err);
  if (!files) return 1;
  return write_out(*files, o, target, out, err);
}

// The entries of one pack file in table order, read with every bound checked.
std::optional<std::vector<PackEntry>> read_entries(const fs::path& pack, const PackSettings& s,
                                                   std::ostream& err) {
  auto bytes = read_file(pack);
  if (!bytes) {
    err << "kvpack: cannot read " << pack << "\n";
    return std::nullopt;
  }
  auto header = read_pack_header(*bytes);
  if (!header || header->magic != kPackMagic) {
    err << "kvpack: not a pack file: " << pack << "\n";
    return std::nullopt;
  }
  ByteCursor in(*bytes);
  in.seek(kPackHeaderSize);
  auto table = in.take(header->table_size);
  // The entries are read through a second cursor over the table's bytes alone, so parsing works
  // within table_size and not in the data behind it.
  ByteCursor t(table);
  std::vector<PackEntry> entries;
  // count comes from the file and is not trusted for the number of reads: when the table runs out,
  // read_pack_entry fails, the loop stops, and the comparison below finds fewer entries than
  // promised. A count of zero gives an empty list, not an error.
  for (std::uint32_t i = 0; i < header->count && in.ok(); ++i) {
    PackEntry e;
    if (!read_pack_entry(t, s, e)) break;
    entries.push_back(std::move(e));
  }
  if (!in.ok() || entries.size() != header->count) {
    err << "kvpack: damaged entry table in " << pack << "\n";
    return std::nullopt;
  }
  return entries;
}

int list(const Options& o, std::ostream& out, std::ostream& err) {
  if (o.positional.size() != 1) {
    err << kUsage;
    return 2;
  }
  // Only the table is interpreted here; entry data is neither unpacked nor checked.
  auto entries = read_entries(o.positional[0], o.write.settings, err);
  if (!entries) return 1;
  for (const auto& e : *entries) {
    char line[64];
    std::snprintf(line, sizeof line, "%10u %10u %-6s ", e.size, e.stored_size,
                  e.compression == kZlib ? "zlib" : e.compression == kStored ? "stored" : "?");
    out << line << cp932::to_utf8_lossy(e.name) << "\n";
  }
  return 0;
}

// The host path below root for an entry name, or nothing when the name is
// absolute, climbs out, or has empty parts.
std::optional<fs::path> confined_path(const fs::path& root, std::string_view name) {
  fs::path p = root;
  std::size_t start = 0;
  // The index runs up to and including name.size(), so the last part is handled like one followed
  // by a separator. For "bg\a.png" the part "bg" ends at 2 and "a.png" at 8; i then becomes 9 and
  // the loop ends.
  for (std::size_t i = 0; i <= name.size();) {
    if (i == name.size() || name[i] == '\\' || name[i] == '/') {
      std::string_view part = name.substr(start, i - start);
      // An empty part stands for a leading, doubled or trailing separator, or an empty name. A
      // colon could name a drive or a stream on Windows, so it is refused on every platform.
      if (part.empty() || part == "." || part == ".." || part.find(':') != std::string_view::npos)
        return std::nullopt;
      auto u = cp932::to_utf8(part);
      if (!u) return std::nullopt;
      p /= *u;
      start = ++i;
    } else {
      // Steps by whole CP932 characters. The second byte of some is 0x5C, the same as a backslash,
      // and a bytewise walk would split such a name in the middle of a character.
      i += cp932::char_bytes(name, i);
    }
  }
  return p;
}

int extract(const Options& o, std::ostream& out, std::ostream& err) {
  if (o.positional.size() != 2) {
    err << kUsage;
    return 2;
  }
  fs::path pack = o.positional[0], root = o.positional[1];
  // The entry list says what to write and under which name, while the PackTable opened below finds
  // and reads the data. Both use the same settings, so the names decode alike.
  auto entries = read_entries(pack, o.write.settings, err);
  if (!entries) return 1;
  PrintingReporter reporter(err);
  PrintingNotices notices(err);
  PackTable table(o.write.settings, reporter, notices);
  if (table.open({host_pack_source(pack)}) != 0) return 1;
  std::error_code ec;
  fs::create_directories(root, ec);
  // A failed entry is counted and the loop goes on, so one damaged entry does not cost the others.
  // Any failure still makes the exit code 1.
  int failures = 0, written = 0;
  for (const auto& e : *entries) {
    std::string shown = cp932::to_utf8_lossy(e.name);
    auto target = confined_path(root, e.name);
    if (!target) {
      err << "kvpack: refused entry outside the folder: " << shown << "\n";
      ++failures;
      continue;
    }
    PackHit hit;
    std::vector<std::uint8_t> data;
    // lookup must run first because it fills hit for read_entry. Only the result 2 is taken as
    // found, and only 0 as a good read.
    if (table.lookup(normalise_name(e.name), hit) != 2 ||
        table.read_entry(hit, e.name, data) != 0) {
      err << "kvpack: cannot read entry " << shown << "\n";
      ++failures;
      continue;
    }
    // ec is not tested here: if the folder could not be made, opening the file fails and the flush
    // test below reports it.
    fs::create_directories(target->parent_path(), ec);
    std::ofstream f(*target, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    if (!f.flush()) {
      err << "kvpack: cannot write " << *target << "\n";
      ++failures;
      continue;
    }
    ++written;
  }
  out << "kvpack: extracted " << written << " entries to " << root.string() << "\n";
  return failures ? 1 : 0;
}

// 1..9 for update1.kpf..update9.kpf (any case), else 0.
int update_slot_of(std::string_view name) {
  // The length 11 is 6 for "update", 1 for the digit and 4 for ".kpf". It is tested first, so
  // name[6] exists when it is read. "update10.kpf" has 12 characters and gives 0, as does
  // "update0.kpf".
  if (name.size() != 11 || !names_equal(name.substr(0, 6), "update") ||
      !names_equal(name.substr(7), ".kpf") || name[6] < '1' || name[6] > '9')
    return 0;
  return name[6] - '0';
}

// Counts the repair traces of one entry read.
class CountingNotices : public Notices {
public:
  // Messages are dropped so that they do not count as repairs; the reader's reports still go to
  // err through the PrintingReporter.
  void message(std::string_view) override {}
  void trace(std::string_view) override { ++traces; }
  int traces = 0;
};

int verify(const Options& o, std::ostream& out, std::ostream& err) {
  if (o.positional.size() != 1) {
    err << kUsage;
    return 2;
  }
  fs::path pack = o.positional[0];
  auto entries = read_entries(pack, o.write.settings, err);
  if (!entries) return 1;
  PrintingReporter reporter(err);
  CountingNotices notices;
  PackTable table(o.write.settings, reporter, notices);
  if (table.open({host_pack_source(pack)}) != 0) return 1;
  int damaged = 0, repaired = 0;
  for (const auto& e : *entries) {
    PackHit hit;
    std::vector<std::uint8_t> data;
    // Reset for each entry, or one repair would mark all later entries as repaired. It also drops
    // traces made while the pack was opened.
    notices.traces = 0;
    const char* state = "damaged";
    if (table.lookup(normalise_name(e.name), hit) == 2 && table.read_entry(hit, e.name, data) == 0)
      state = notices.traces ? "repaired" : "ok";
    // The first letter tells the three states apart, so changing a word changes the count as well
    // as the output. Repaired entries are counted separately and do not make the exit code 1.
    damaged += state[0] == 'd';
    repaired += state[0] == 'r';
    out << state << " " << cp932::to_utf8_lossy(e.name) << "\n";
  }
  out << "kvpack: " << entries->size() << " entries, " << repaired << " repairable, " << damaged
      << " damaged\n";
  return damaged ? 1 : 0;
}

int update(const Options& o, std::ostream& out, std::ostream& err) {
  if (o.positional.size() < 3) {
    err << kUsage;
    return 2;
  }
  fs::path target = o.positional[0], base = o.positional[1];
  // This is just a note: the pack is still written under the given name.
  if (update_slot_of(target.filename().string()) == 0)
    err << "kvpack: note: the engine takes only update1.kpf .. update9.kpf as update packs\n";
  auto files = collect_inputs(o.positional, 2, target, err);
  if (!files) return 1;
  PrintingReporter reporter(err);
  PrintingNotices notices(err);
  PackTable table(o.write.settings, reporter, notices);
  if (table.open({host_pack_source(base)}) != 0) return 1;
  std::vector<PackInputFile> changed;
  for (auto& f : *files) {
    PackHit hit;
    std::vector<std::uint8_t> old;
    std::string name = normalise_name(f.name);
    // The file is left out only when the base has the name, the entry can be read and the bytes
    // are equal. An entry that cannot be read therefore counts as changed and is packed again. The
    // comparison needs f.data, so f is moved away only afterwards.
    bool same = table.lookup(name, hit) == 2 && table.read_entry(hit, name, old) == 0 && old == f.data;
    if (!same) changed.push_back(std::move(f));
  }
  // The list may be empty when nothing differs, and write_out is called all the same. Entries that
  // exist only in the base leave no trace in the new pack.
  return write_out(changed, o, target, out, err);
}

int bundle(const Options& o, std::ostream& out, std::ostream& err) {
  if (o.positional.size() != 3) {
    err << kUsage;
    return 2;
  }
  fs::path target = o.positional[0], program = o.positional[1], pack = o.positional[2];
  // The engine would refuse a pack that does not open only when the game starts.
  PrintingReporter reporter(err);
  PrintingNotices notices(err);
  PackTable table(o.write.settings, reporter, notices);
  // Opening must succeed and also yield exactly one pack.
  if (table.open({host_pack_source(pack)}) != 0 || table.pack_count() != 1) {
    err << "kvpack: " << pack.string() << " is not a pack\n";
    return 1;
  }
  // Names decoded with other name settings do not match their hashes, and
  // the engine would find none of them.
  for (std::size_t i = 0; i < table.entry_count(); ++i) {
    PackHit hit;
    if (table.lookup(normalise_name(table.entry_name(i)), hit) != 2) {
      err << "kvpack: the names of " << pack.string()
          << " do not match their hashes (other --mask or --swaps?)\n";
      return 1;
    }
  }
  std::string error;
  // All tests above come before this call, so a pack they refuse leaves OUT untouched. The reason
  // for a failure comes back through error.
  if (!engine::bundle_game(program, pack, target, o.screen_saver, error)) {
    err << "kvpack: " << error << "\n";
    return 1;
  }
  out << "kvpack: wrote " << target.string() << " with " << table.entry_count() << " entries\n";
  return 0;
}

}  // namespace

// Help is recognised only as the first argument; "create --help" is parsed as an option and
// refused as unknown.
int kvpack_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    err << kUsage;
    return 2;
  }
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    out << kUsage;
    return 0;
  }
  // Options are parsed before the command word is looked at, so with both wrong the message is
  // about the option.
  auto options = parse_options(args, err);
  if (!options) return 2;
  if (args[0] == "create") return create(*options, out, err);
  if (args[0] == "list") return list(*options, out, err);
  if (args[0] == "extract") return extract(*options, out, err);
  if (args[0] == "verify") return verify(*options, out, err);
  if (args[0] == "update") return update(*options, out, err);
  if (args[0] == "bundle") return bundle(*options, out, err);
  err << "kvpack: unknown command " << args[0] << "\n" << kUsage;
  return 2;
}

}  // namespace kivra::kvpack
