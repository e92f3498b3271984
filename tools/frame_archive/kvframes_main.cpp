// kvframes: makes a frame archive from pictures (BMP, PNG, JPEG, GIF, WebP
// or `.kcg`), one frame each in the order given. With an alpha kind other
// than 0 each frame also gets a grey JPEG of the picture's alpha bytes.
//   kvframes [--alpha-kind K] [--values V1,V2,V3] [--quality Q] [--mask HEX32]
//            OUTPUT PICTURE...
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/decoders/decode_image.h"
#include "tools/frame_archive/frame_archive_writer.h"
#include "tools/picture_input/picture_file_format.h"

namespace {

using kivra::decoders::ImageFormat;
namespace writer = kivra::frame_archive_writer;

// Status 2 marks a wrong command line, while main() returns 1 when a picture or the output fails.
int usage() {
  std::fprintf(stderr,
               "usage: kvframes [--alpha-kind K] [--values V1,V2,V3] [--quality Q] [--mask HEX32] "
               "OUTPUT PICTURE...\n");
  return 2;
}

// Takes exactly three numbers with commas between them and nothing after the last. Base 0 lets
// strtol read 16, 0x10 and 020 as the same value. On failure out may be partly filled, which does
// no harm because main() then stops.
bool parse_values(std::string_view s, std::int32_t (&out)[3]) {
  std::string text(s);
  char* p = text.data();
  for (int i = 0; i < 3; ++i) {
    char* end = nullptr;
    out[i] = static_cast<std::int32_t>(std::strtol(p, &end, 0));
    // No digits were consumed, as in "1,,3", where the second number is missing.
    if (end == p) return false;
    p = end;
    if (i < 2) {
      if (*p != ',') return false;
      ++p;
    }
  }
  return *p == '\0';
}

// Two digits make one mask byte in the order written, so a leading "a7" sets out[0] to 0xA7.
bool parse_mask(std::string_view s, kivra::FrameArchiveMask& out) {
  if (s.size() != 32) return false;
  for (std::size_t i = 0; i < 16; ++i) {
    std::string pair(s.substr(2 * i, 2));
    char* end = nullptr;
    long v = std::strtol(pair.c_str(), &end, 16);
    // strtol stops at the first character that is not a hex digit, so "3g" leaves end on the g and
    // is refused.
    if (*end != '\0') return false;
    out[i] = static_cast<std::uint8_t>(v);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  writer::ArchiveRecipe recipe;
  int quality = 90;
  std::vector<std::string> paths;
  // Arguments are all read before a picture is opened, so options may also follow the file names
  // and still apply to all frames.
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--alpha-kind" && i + 1 < argc) {
      recipe.alpha_kind = std::atoi(argv[++i]);
    } else if (a == "--values" && i + 1 < argc) {
      if (!parse_values(argv[++i], recipe.values)) return usage();
    } else if (a == "--quality" && i + 1 < argc) {
      quality = std::atoi(argv[++i]);
      // atoi gives 0 for text that is not a number, so this check refuses that as well.
      if (quality < 1 || quality > 100) return usage();
    } else if (a == "--mask" && i + 1 < argc) {
      if (!parse_mask(argv[++i], recipe.mask)) return usage();
    } else if (!a.empty() && a[0] == '-') {
      return usage();
    } else {
      paths.emplace_back(a);
    }
  }
  // paths[0] is the output and the rest are pictures, so at least two are needed.
  if (paths.size() < 2) return usage();

  for (std::size_t k = 1; k < paths.size(); ++k) {
    const std::string& path = paths[k];
    ImageFormat format = kivra::picture_input::picture_file_format(path);
    if (format == ImageFormat::none) {
      std::fprintf(stderr, "kvframes: %s: not a picture format we read\n", path.c_str());
      return 1;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "kvframes: cannot read %s\n", path.c_str());
      return 1;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    auto image = kivra::decoders::decode_image(format, bytes, path);
    // One bad picture ends the run. The output is opened only after the loop, so an existing file
    // is still untouched at this point.
    if (!image.ok()) {
      if (image.status.text.empty())
        std::fprintf(stderr, "kvframes: %s: does not decode (message %d)\n", path.c_str(),
                     image.status.number);
      else
        std::fprintf(stderr, "kvframes: %s: does not decode (%s)\n", path.c_str(),
                     image.status.text.c_str());
      return 1;
    }
    writer::FrameStreams frame;
    frame.colour = writer::encode_colour_jpeg(image.pixels.data(), image.width, image.height, quality);
    // With kind 0 the alpha stream stays empty and its length is written as 0.
    if (recipe.alpha_kind != 0)
      frame.alpha = writer::encode_alpha_jpeg(image.pixels.data(), image.width, image.height, quality);
    recipe.frames.push_back(std::move(frame));
  }
  auto file = writer::write_frame_archive(recipe);
  std::ofstream out(paths[0], std::ios::binary);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  // A failed open is caught here as well, because writing to an unopened stream leaves it in a
  // failed state.
  if (!out) {
    std::fprintf(stderr, "kvframes: cannot write %s\n", paths[0].c_str());
    return 1;
  }
  return 0;
}
