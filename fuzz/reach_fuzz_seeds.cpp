// Writes the seed corpora of the reach targets and of the targets that had
// none, all made by the project's own writers: compiled files by kvasm,
// packs by the pack writer, one-file games by bundle_game, pictures by the
// image and .kcg encoders, text by the code page converter.
//   reach_fuzz_seeds CORPUS_FOLDER     (fuzz/corpus)
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <zlib.h>

#include "base/cp932.h"
#include "engine/embedded_data.h"
#include "fuzz/kvdis_fuzz_game.h"
#include "graphics/writers/image_encoders.h"
#include "resources/pack_writer.h"
#include "tools/kbn/config_writers.h"
#include "tools/kcg/kcg_writer.h"

namespace {

using namespace kivra;
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

fs::path root;

void put(const std::string& target, const std::string& name, const Bytes& bytes) {
  fs::create_directories(root / target);
  std::ofstream(root / target / name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
Bytes of(std::string_view s) { return Bytes(s.begin(), s.end()); }
Bytes cat(std::uint8_t first, const Bytes& rest) {
  Bytes out{first};
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}
std::string sjis(const char* utf8) { return *cp932::from_utf8(utf8); }

Bytes pack(const std::vector<PackInputFile>& files, bool compress = true) {
  PackWriteOptions o;
  o.compress = compress;
  auto r = write_pack(files, o);
  if (!r.ok) throw std::runtime_error(r.error);
  return r.image.bytes;
}

void text_readers() {
  const std::string csv = "name,score,comment\r\n" + sjis("太郎") + ",10,\"a, b\"\r\n" + sjis("表示") +
                          ",20,'it''s'\n\n  spaced , \ttabbed,\r\nlast,line";
  put("text_readers_fuzz", "table.csv", cat(0x35, of(csv)));
  put("text_readers_fuzz", "clear.csv", cat(0x7a, of("one\rtwo\r\nthree\nfour")));
  put("text_readers_fuzz", "missing", cat(0x80, of("a,b")));
  std::string long_line(5000, 'x');
  long_line += sjis("漢字") + ",tail\r\n";
  put("text_readers_fuzz", "long.csv", cat(0x01, of(long_line)));
}

void kvdis_files() {
  const auto& b = fuzz::kvdis_base();
  for (std::size_t i = 0; i < b.names.size(); ++i) {
    const std::string& name = b.names[i];
    Bytes file = name == "kvcfg.kbn" ? kbn::write_engine_config({}) : b.files.at(name);
    put("kvdis_fuzz", name, cat(static_cast<std::uint8_t>(i), file));
  }
}

std::vector<PackInputFile> some_files(const std::string& tag) {
  Bytes repeated(3000, 'r');
  return {{"kvbin\\kvcfg.kbn", kbn::write_engine_config({})},
          {"grp\\title.png", of("picture " + tag)},
          {"se\\click.wav", repeated},
          {sjis("文書\\表.txt"), of("text " + tag)}};
}

void embedded_pack() {
  const fs::path tmp = fs::temp_directory_path() / "kivra_reach_seeds";
  fs::create_directories(tmp);
  Bytes program = of("\x7f" "ELF program bytes before the pack");
  program.resize(300, 0x90);
  std::ofstream(tmp / "program", std::ios::binary).write(reinterpret_cast<const char*>(program.data()), 300);
  const Bytes p = pack(some_files("embedded"));
  std::ofstream(tmp / "data.kpf", std::ios::binary)
      .write(reinterpret_cast<const char*>(p.data()), static_cast<std::streamsize>(p.size()));
  for (bool saver : {false, true}) {
    std::string error;
    const fs::path out = tmp / "game";
    if (!engine::bundle_game(tmp / "program", tmp / "data.kpf", out, saver, error)) throw std::runtime_error(error);
    std::ifstream in(out, std::ios::binary);
    put("embedded_pack_fuzz", saver ? "saver_game" : "game", Bytes(std::istreambuf_iterator<char>(in), {}));
  }
  fs::remove_all(tmp);
}

// Pieces of update_packs_fuzz: a name byte (its index in the target's
// list) and the file, joined by "KPF|".
void update_packs() {
  auto join = [](std::vector<std::pair<std::uint8_t, Bytes>> pieces) {
    Bytes out;
    for (auto& [name, bytes] : pieces) {
      if (!out.empty()) for (char c : std::string_view("KPF|")) out.push_back(static_cast<std::uint8_t>(c));
      out.push_back(name);
      out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
  };
  const Bytes base = pack({{"grp\\title.png", of("old title")}, {"se\\click.wav", of("old click")}});
  const Bytes sounds = pack({{"bgm\\op.ogg", Bytes(2000, 'o')}}, false);
  const Bytes update1 = pack({{"grp\\title.png", of("new title")}});
  const Bytes update3 = pack({{"grp\\title.png", of("newest title")}, {"se\\new.wav", of("added")}});
  put("update_packs_fuzz", "updates", join({{0, base}, {3, sounds}, {4, update1}, {6, update3}}));
  put("update_packs_fuzz", "pac_update", join({{0, base}, {13, update1}, {17, of("not a pack")}, {16, sounds}}));
}

void put_picture(const std::string& name, std::uint8_t format, const Bytes& file) {
  put("decoders_large_fuzz", name, cat(format, file));
}
void set_le32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void set_be(Bytes& b, std::size_t at, std::uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * (n - 1 - i)));
}

// Small pictures, then the same files declaring sizes at and past the
// decoders' limit (the format byte is the target's index: bmp png jpeg gif
// kcg webp psb).
void decoders_large() {
  std::vector<std::uint8_t> px(6 * 4 * 4);
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<std::uint8_t>(i * 37);
  ImageView v{px.data(), 6, 4, 24, true};
  const Bytes bmp = writers::encode_bmp(v).bytes, png = writers::encode_png(v, 6).bytes,
              jpeg = writers::encode_jpeg(v, 80).bytes, webp = writers::encode_webp(v, 101).bytes;
  const Bytes kcg = kcg_writer::write_kcg(6, 4, px);
  put_picture("small.bmp", 0, bmp);
  put_picture("small.png", 1, png);
  put_picture("small.jpg", 2, jpeg);
  put_picture("small.kcg", 4, kcg);
  put_picture("small.webp", 5, webp);
  for (std::uint32_t side : {8192u, 8193u, 65535u}) {
    const std::string s = std::to_string(side);
    Bytes b = bmp;
    set_le32(b, 18, side);
    set_le32(b, 22, side);
    put_picture("declared_" + s + ".bmp", 0, b);
    Bytes p = png;  // IHDR at 16, its CRC after the 13 data bytes
    set_be(p, 16, side, 4);
    set_be(p, 20, side, 4);
    set_be(p, 29, static_cast<std::uint32_t>(crc32(0, p.data() + 12, 17)), 4);
    put_picture("declared_" + s + ".png", 1, p);
    Bytes j = jpeg;
    for (std::size_t i = 0; i + 9 <= j.size(); ++i)
      if (j[i] == 0xFF && j[i + 1] == 0xC0) {
        set_be(j, i + 5, side, 2);
        set_be(j, i + 7, side, 2);
        break;
      }
    put_picture("declared_" + s + ".jpg", 2, j);
    Bytes k = kcg;
    set_le32(k, 4, side);
    set_le32(k, 8, side);
    put_picture("declared_" + s + ".kcg", 4, k);
  }
  // A plain GIF of one frame: screen and frame of 65535 x 65535.
  Bytes gif = of("GIF89a");
  for (int v2 : {0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x2C, 0, 0, 0, 0, 0xFF, 0xFF,
                 0xFF, 0xFF, 0, 2, 2, 0x44, 1, 0, 0x3B})
    gif.push_back(static_cast<std::uint8_t>(v2));
  put_picture("declared_65535.gif", 3, gif);
}

void cp932_texts() {
  put("cp932_fuzz", "japanese", of(sjis("こんにちは、世界。表示・ソフト")));
  put("cp932_fuzz", "mixed", of("ascii " + sjis("ｶﾀｶﾅ半角") + " \\ " + sjis("①②㈱")));
  put("cp932_fuzz", "lone_lead", of(sjis("表") + "\x81"));
}

void game_names() {
  put("game_name_fuzz", "image", of("Grp/Title.PNG"));
  put("game_name_fuzz", "double_byte", of(sjis("背景\\表示.bmp")));
  put("game_name_fuzz", "sound", of("se\\click"));
  put("game_name_fuzz", "long", of(std::string(300, 'a') + ".ogg"));
  put("game_name_fuzz", "dots", of("./pac/../x.kcg"));
}

// Both targets read their input byte by byte as choices; these are fixed
// pseudo-random byte runs of several lengths (the same on every run).
void byte_programs() {
  std::uint32_t x = 0x2545f491;
  auto next = [&x] {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return static_cast<std::uint8_t>(x);
  };
  for (std::size_t n : {48u, 256u, 1024u, 3000u}) {
    Bytes b(n);
    for (auto& c : b) c = next();
    put("layer_tree_fuzz", "run" + std::to_string(n), b);
  }
  // vm_fast_handlers_fuzz: four initial values, then statements whose kind
  // byte % 16 is 6 (if), 7 (while), 8 (loop), 9 (no-op) or an assignment.
  const Bytes nested = {1, 2, 3, 4, 6, 0, 2, 5, 0, 3, 7, 7, 1, 4, 3, 0, 5, 6, 1, 8, 2, 0, 1, 3, 0, 9,
                        8, 3, 2, 5, 1, 1, 3, 2, 0, 6, 5, 2, 1, 1, 9, 0, 0, 4, 1, 2, 7, 2, 8, 1};
  put("vm_fast_handlers_fuzz", "nested", nested);
  for (std::size_t n : {64u, 512u}) {
    Bytes b(n);
    for (auto& c : b) c = next();
    put("vm_fast_handlers_fuzz", "run" + std::to_string(n), b);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: reach_fuzz_seeds CORPUS_FOLDER\n");
    return 2;
  }
  root = argv[1];
  try {
    text_readers();
    kvdis_files();
    embedded_pack();
    update_packs();
    decoders_large();
    cp932_texts();
    game_names();
    byte_programs();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "reach_fuzz_seeds: %s\n", e.what());
    return 1;
  }
  return 0;
}
