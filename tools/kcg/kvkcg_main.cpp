// kvkcg: converts a picture (BMP, PNG, JPEG, GIF, WebP or `.kcg`) into a
// `.kcg` image for a game's files.
//   kvkcg [--storage raw|zlib|snappy|webp] [--split ROW] [--level N] INPUT OUTPUT
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/decoders/decode_image.h"
#include "tools/kcg/kcg_writer.h"
#include "tools/picture_input/picture_file_format.h"

namespace {

using kivra::decoders::ImageFormat;
using kivra::kcg_writer::Storage;

// Exit status 2 marks a wrong command line; main returns 1 when reading, decoding, encoding or
// writing fails.
int usage() {
  std::fprintf(stderr,
               "usage: kvkcg [--storage raw|zlib|snappy|webp] [--split ROW] [--level N] INPUT OUTPUT\n");
  return 2;
}

// On an unknown name out keeps its value and the caller shows the usage text.
bool parse_storage(std::string_view s, Storage& out) {
  if (s == "raw") out = Storage::raw;
  else if (s == "zlib") out = Storage::zlib;
  else if (s == "snappy") out = Storage::snappy;
  else if (s == "webp") out = Storage::webp;
  else return false;
  return true;
}

}  // namespace

// Options and paths may be mixed; exactly two paths must remain, the input first.
int main(int argc, char** argv) {
  kivra::kcg_writer::KcgWriteOptions options;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    // An option needs a value after it: a trailing --split fails the i + 1 < argc test and drops
    // to the '-' branch, which prints the usage. A repeated option takes its last value.
    if (a == "--storage" && i + 1 < argc) {
      if (!parse_storage(argv[++i], options.storage)) return usage();
    } else if (a == "--split" && i + 1 < argc) {
      options.split_row = std::atoi(argv[++i]);
    } else if (a == "--level" && i + 1 < argc) {
      options.zlib_level = std::atoi(argv[++i]);
    } else if (!a.empty() && a[0] == '-') {
      return usage();
    } else {
      paths.emplace_back(a);
    }
  }
  if (paths.size() != 2) return usage();

  ImageFormat format = kivra::picture_input::picture_file_format(paths[0]);
  if (format == ImageFormat::none) {
    std::fprintf(stderr, "kvkcg: %s: not a picture format we read\n", paths[0].c_str());
    return 1;
  }
  std::ifstream in(paths[0], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "kvkcg: cannot read %s\n", paths[0].c_str());
    return 1;
  }
  // The extra parentheses keep this from being parsed as a function declaration.
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto image = kivra::decoders::decode_image(format, bytes, paths[0]);
  if (!image.ok()) {
    // The message number is printed only when it is not 0; the text follows in either case.
    const auto& s = image.status;
    std::fprintf(stderr, "kvkcg: %s: cannot decode (%s%s)\n", paths[0].c_str(),
                 s.number ? ("message " + std::to_string(s.number)).c_str() : "",
                 s.text.c_str());
    return 1;
  }
  try {
    // The image is encoded before the output is opened, so a split or size that write_kcg refuses
    // leaves an existing output file untouched; the exception is reported below.
    auto kcg = kivra::kcg_writer::write_kcg(image.width, image.height, image.picture(), options);
    std::ofstream out(paths[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(kcg.data()), static_cast<std::streamsize>(kcg.size()));
    if (!out) {
      std::fprintf(stderr, "kvkcg: cannot write %s\n", paths[1].c_str());
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kvkcg: %s\n", e.what());
    return 1;
  }
  return 0;
}
