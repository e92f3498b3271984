/*
 * Finds game data appended to a program file by working back from its end, and writes such files.
 * The reader goes from the trailer to the block to the pack position, and the first check that
 * does not hold decides the returned status. bundle_game() lays down the same bytes the reader
 * expects, so tags, field order and sizes have to change on both sides together.
 */
#include "engine/embedded_data.h"

#include <array>
#include <cstring>
#include <fstream>

#include "base/byte_cursor.h"
#include "base/byte_writer.h"

namespace kivra::engine {
namespace {

bool read_at(std::istream& in, std::uint64_t offset, std::uint8_t* out, std::size_t n) {
  // An earlier short read leaves the fail bit set, which would make this seek and read fail too,
  // so the state is cleared first.
  in.clear();
  in.seekg(static_cast<std::streamoff>(offset));
  in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(n));
  return static_cast<std::size_t>(in.gcount()) == n;
}

}  // namespace

EmbeddedData inspect_embedded_data(std::istream& in, std::uint64_t size) {
  EmbeddedData d;
  // A shorter file cannot hold a trailer, and the unsigned subtraction below would wrap round to a
  // huge offset.
  if (size < kTrailerSize) return d;
  std::array<std::uint8_t, kTrailerSize> t{};
  if (!read_at(in, size - kTrailerSize, t.data(), t.size())) return d;
  ByteCursor c(t.data(), t.size());
  auto head = c.take(4);
  std::uint32_t offset = c.u32();
  std::uint32_t reserved = c.u32();
  auto tail = c.take(4);
  bool head_ok = std::memcmp(head.data(), "KVRS", 4) == 0;
  bool tail_ok = std::memcmp(tail.data(), "KVRS", 4) == 0;
  if (!head_ok && !tail_ok) return d;  // no trailer at all
  // One tag without the other, or a nonzero reserved word, counts as damage and not as a plain
  // program, so the caller can refuse to run.
  if (!head_ok || !tail_ok || reserved != 0) {
    d.status = EmbeddedStatus::bad_trailer;
    return d;
  }
  d.block_offset = offset;
  const std::uint64_t data_end = size - kTrailerSize;
  // The sum is made in 64 bits, as an offset near 0xFFFFFFFF would wrap in 32 bits and pass. In a
  // file of 1000 bytes data_end is 984, so 972 is the last offset accepted.
  if (std::uint64_t{offset} + kBlockSize > data_end) {
    d.status = EmbeddedStatus::offset_past_end;
    return d;
  }
  std::array<std::uint8_t, kBlockSize> b{};
  if (!read_at(in, offset, b.data(), b.size())) {
    d.status = EmbeddedStatus::offset_past_end;
    return d;
  }
  ByteCursor bc(b.data(), b.size());
  auto tag = bc.take(4);
  std::uint32_t pack_rel = bc.u32();
  std::uint32_t saver = bc.u32();
  if (std::memcmp(tag.data(), "KVER", 4) != 0) {
    d.status = EmbeddedStatus::bad_block_tag;
    return d;
  }
  d.pack_offset = std::uint64_t{offset} + pack_rel;
  // The pack must start at least one byte before the trailer. A block at 5000 with a relative
  // offset of 12 puts it at 5012.
  if (d.pack_offset >= data_end) {
    d.status = EmbeddedStatus::pack_past_end;
    return d;
  }
  d.screen_saver = saver != 0;
  d.status = EmbeddedStatus::present;
  return d;
}

EmbeddedData inspect_embedded_data(const std::filesystem::path& program) {
  std::ifstream in(program, std::ios::binary);
  std::error_code ec;
  auto size = std::filesystem::file_size(program, ec);
  // An unreadable file gives the default result, whose status is absent; bundle_game() therefore
  // tests its own stream afterwards.
  if (!in || ec) return {};
  return inspect_embedded_data(in, size);
}

const char* describe(EmbeddedStatus s) {
  switch (s) {
    case EmbeddedStatus::absent: return "no appended game data";
    case EmbeddedStatus::present: return "appended game data";
    case EmbeddedStatus::bad_trailer: return "the trailer of the appended game data is damaged";
    case EmbeddedStatus::offset_past_end: return "the appended game data block lies past the end of the file";
    case EmbeddedStatus::bad_block_tag: return "the appended game data block has no KVER tag";
    case EmbeddedStatus::pack_past_end: return "the appended pack lies past the end of the file";
  }
  return "?";
}

bool bundle_game(const std::filesystem::path& program, const std::filesystem::path& pack,
                 const std::filesystem::path& out, bool screen_saver, std::string& error) {
  if (inspect_embedded_data(program).status != EmbeddedStatus::absent) {
    error = "the program already carries appended data: " + program.string();
    return false;
  }
  std::ifstream prog(program, std::ios::binary), pk(pack, std::ios::binary);
  if (!prog) {
    error = "cannot read the program " + program.string();
    return false;
  }
  if (!pk) {
    error = "cannot read the pack " + pack.string();
    return false;
  }
  std::ofstream o(out, std::ios::binary | std::ios::trunc);
  if (!o) {
    error = "cannot write " + out.string();
    return false;
  }
  o << prog.rdbuf();
  // The write position after the copy is the program's length, which is where the block begins.
  std::uint64_t block_offset = static_cast<std::uint64_t>(o.tellp());
  std::uint64_t pack_size = 0;
  {
    std::error_code ec;
    pack_size = std::filesystem::file_size(pack, ec);
    if (ec || pack_size == 0) {
      error = "the pack is empty or unreadable: " + pack.string();
      return false;
    }
  }
  // The trailer keeps the block offset in 32 bits, so the whole file is held to that range before
  // the cast below.
  if (block_offset + kBlockSize + pack_size + kTrailerSize > 0xFFFFFFFFull) {
    error = "the bundled program would pass 4 GB";
    return false;
  }
  ByteWriter w;
  w.raw(std::string_view("KVER"));
  // The pack follows the block directly, so its relative offset is the block's own size.
  w.u32(static_cast<std::uint32_t>(kBlockSize));
  w.u32(screen_saver ? 1 : 0);
  o.write(reinterpret_cast<const char*>(w.bytes().data()), static_cast<std::streamsize>(w.bytes().size()));
  o << pk.rdbuf();
  ByteWriter t;
  t.raw(std::string_view("KVRS"));
  t.u32(static_cast<std::uint32_t>(block_offset));
  t.u32(0);
  t.raw(std::string_view("KVRS"));
  o.write(reinterpret_cast<const char*>(t.bytes().data()), static_cast<std::streamsize>(t.bytes().size()));
  // Closing flushes the buffered bytes, so a write that fails only now is still seen by the test
  // below.
  o.close();
  if (!o) {
    error = "writing " + out.string() + " failed";
    return false;
  }
  // A newly created file does not take over the program's execute permission, so it is copied.
  std::filesystem::permissions(out, std::filesystem::status(program).permissions());
  return true;
}

}  // namespace kivra::engine
