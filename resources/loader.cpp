/*
 * Turns a game file name into a source, and a source into bytes. The resolve methods fill a
 * LoadRecord with the source, the kind and the pack hit or memory index, and load follows that
 * record, so a caller may resolve first and read later. lock_ guards the settings, the memory list
 * and each search and read; resolve_locked expects it to be held already. Pack and loose bytes
 * come through reader_, while memory files are copied here.
 */
#include "resources/loader.h"

#include "resources/game_names.h"

#include <new>

namespace kivra {
namespace {
constexpr std::string_view kCacheReadError = "キャッシュ読み込みエラーです。";
}  // namespace

Loader::Loader(const PackTable& packs, FileAccess& files, Reporter& reporter, Notices& notices,
               LoaderSettings settings)
    : packs_(packs), files_(files), reporter_(reporter), notices_(notices),
      settings_(settings), reader_(packs, files) {}

void Loader::set_settings(const LoaderSettings& settings) {
  std::lock_guard lock(lock_);
  settings_ = settings;
}

void Loader::set_memory_files(std::vector<MemoryFileEntry> files) {
  std::lock_guard lock(lock_);
  memory_ = std::move(files);
}

// An appended pack is searched before loose files whatever the two options say; otherwise the pack
// table's packaged state picks the option that counts.
bool Loader::loose_first() const {
  if (settings_.embedded_pack) return false;
  return packs_.packaged() ? settings_.loose_first_packaged : settings_.loose_first_developing;
}

bool Loader::find_loose(LoadRecord& record, std::string_view name) {
  if (!files_.is_file(name)) return false;
  record.source = LoadSource::loose;
  record.kind = static_cast<std::uint8_t>(kind_from_name(name));
  return true;
}

// Source and kind are reset first, so a miss leaves no earlier hit behind. The pack and
// memory_index fields are not reset and mean something only under their own source.
int Loader::resolve_locked(LoadRecord& record, std::string_view name) {
  record.source = LoadSource::none;
  record.kind = 0;
  record.name = std::string(name);
  for (std::uint32_t i = 0; i < memory_.size(); ++i) {
    if (names_equal(memory_[i].name, name)) {
      record.source = LoadSource::memory;
      record.memory_index = i;
      record.kind = static_cast<std::uint8_t>(kind_from_name(name));
      return 0;
    }
  }
  bool loose = loose_first();
  if (loose && find_loose(record, name)) return 0;
  PackHit hit;
  if (packs_.lookup(name, hit) == 2) {
    record.source = LoadSource::pack;
    record.pack = hit;
    record.kind = hit.kind;
    return 0;
  }
  // Loose files are tried once, before or after the packs: when loose_first() is false, a file
  // present in both comes from the pack.
  if (!loose && find_loose(record, name)) return 0;
  return 1;
}

int Loader::resolve(LoadRecord& record, std::string_view prepared_name) {
  std::lock_guard lock(lock_);
  return resolve_locked(record, prepared_name);
}

int Loader::resolve_with_fallback(LoadRecord& record, std::string& output_name,
                                  std::string_view input_name, int kind_class) {
  auto prepared = prepare_game_name(input_name);
  if (!prepared) return -1;
  std::lock_guard lock(lock_);
  // A name that already has a class extension is tried only as it stands: a missing "a.png" does
  // not fall back to "a.bmp".
  if (has_class_extension(*prepared, kind_class)) {
    if (resolve_locked(record, *prepared) != 0) return 1;
    output_name = *prepared;
    return 0;
  }
  for (auto ext : fallback_extensions(settings_.extensions, kind_class)) {
    std::string candidate = *prepared + std::string(ext);
    // The limit applies to the completed name: 256 bytes still take ".png" (260) but not ".webp"
    // (261).
    if (candidate.size() > kMaxGameNameBytes) continue;
    if (resolve_locked(record, candidate) == 0) {
      output_name = candidate;
      return 0;
    }
  }
  return 1;
}

int Loader::load(LoadRecord& record, std::string_view name, bool report_errors, bool resolve) {
  std::lock_guard lock(lock_);
  record.data.clear();
  if (resolve) {
    auto prepared = prepare_game_name(name);
    if (!prepared || resolve_locked(record, *prepared) != 0) {
      if (report_errors) reporter_.error(104060, true, {std::string(name)});
      // A refused name never reaches resolve_locked, so a source left from an earlier use of the
      // record is cleared here.
      record.source = LoadSource::none;
      return -1;
    }
  }
  switch (record.source) {
    case LoadSource::loose:
    case LoadSource::pack: {
      FileReadRequest request;
      request.type = record.source == LoadSource::pack ? FileReadRequest::Type::pack
                                                        : FileReadRequest::Type::loose;
      request.name = record.name;
      request.hit = record.pack;
      ReportQueue reports;
      int r = reader_.read(request, record.data, reports);
      // Reports raised by the read are queued and replayed on the calling thread; report_errors
      // does not silence them.
      reports.replay(reporter_, notices_);
      if (r != 0) record.data.clear();
      return r;
    }
    case LoadSource::memory: {
      // The lock is free between resolving and loading, so set_memory_files may have shortened the
      // list meanwhile.
      if (record.memory_index >= memory_.size()) return -1;
      try {
        record.data = memory_[record.memory_index].bytes;
      } catch (const std::bad_alloc&) {
        reporter_.error(104030, true, {std::string(name)});
        return -3;
      }
      return 0;
    }
    case LoadSource::cache:
      notices_.message(notice_text(kCacheReadError));
      return -1;
    case LoadSource::none:
      break;
  }
  return -1;
}

// Does not take lock_, which a running load holds until its read ends.
void Loader::quit() { reader_.stop(); }

}  // namespace kivra
