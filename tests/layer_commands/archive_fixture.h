#pragma once
// Frame archives for the layer command scripts: a game folder of files
// read through the engine's loader, archives made by our writer from
// deterministic pictures, the engine's archives table on a layer harness,
// and libjpeg-turbo's own decode of a stream to compare layer pixels with.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>  // jpeglib.h needs FILE
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "graphics/frame_archive/frame_archives.h"
#include "layer_harness.h"
#include "resources/loader.h"
#include "resources/notices.h"
#include "resources/pack_table.h"
#include "tools/frame_archive/frame_archive_writer.h"
#include "tests/images/frame_pictures.h"

namespace kivra::graphics::testing_layers {

namespace fa = kivra::frame_archive;
namespace faw = kivra::frame_archive_writer;
using Bytes = std::vector<std::uint8_t>;

// A game folder holding `files` (game paths with "/"), read by a loader.
struct ArchiveFolder {
  std::filesystem::path dir;
  NullNotices notices;
  RecordingReporter loader_reports;
  std::unique_ptr<FolderFileAccess> files;
  std::unique_ptr<PackTable> packs;
  std::unique_ptr<Loader> loader;

  ArchiveFolder(const std::string& name, const std::map<std::string, Bytes>& contents) {
    dir = std::filesystem::temp_directory_path() /
          ("kivra_archives_" + name + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    for (const auto& [path, bytes] : contents) {
      const std::filesystem::path file = dir / path;
      std::filesystem::create_directories(file.parent_path());
      std::ofstream(file, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::filesystem::create_directories(dir);
    files = std::make_unique<FolderFileAccess>(dir);
    packs = std::make_unique<PackTable>(PackSettings::defaults(), loader_reports, notices);
    loader = std::make_unique<Loader>(*packs, *files, loader_reports, notices);
  }
  ~ArchiveFolder() {
    loader.reset();
    std::filesystem::remove_all(dir);
  }
};

// A layer harness whose scripts attach archives from the folder.
struct ArchiveHarness : LayerHarness {
  fa::FrameArchives archives;
  ArchiveFolder folder;
  ArchiveHarness(const std::string& name, const std::map<std::string, Bytes>& contents)
      : folder(name, contents) {
    ctx.frame_archives = &archives;
    ctx.loader = folder.loader.get();
  }
};

using testing_frames::JpegReference;
using testing_frames::jpeg_reference;
inline Bytes archive_picture(int width, int height, int seed) {
  return testing_frames::frame_picture(width, height, seed);
}

struct FrameSize {
  int width, height;
};

// An archive of one frame per size (frame i drawn with seed i + 1), with
// alpha images unless the kind is 0.
inline faw::ArchiveRecipe archive_recipe(const std::vector<FrameSize>& frames, std::int32_t alpha_kind,
                                         std::array<std::int32_t, 3> values = {0, 0, 0}) {
  faw::ArchiveRecipe r;
  r.alpha_kind = alpha_kind;
  for (int k = 0; k < 3; ++k) r.values[k] = values[static_cast<std::size_t>(k)];
  int seed = 1;
  for (const FrameSize& f : frames) {
    Bytes px = archive_picture(f.width, f.height, seed++);
    faw::FrameStreams s;
    s.colour = faw::encode_colour_jpeg(px.data(), f.width, f.height);
    if (alpha_kind != 0) s.alpha = faw::encode_alpha_jpeg(px.data(), f.width, f.height);
    r.frames.push_back(std::move(s));
  }
  return r;
}

// Pixels of the layer that differ from the frame's reference decode (the
// alpha bytes from its alpha image, or 255 when `alpha` is false); -1 when
// the size differs or the layer has no pixels.
inline int frame_mismatches(const LayerRecord& layer, const faw::FrameStreams& frame, bool alpha) {
  const JpegReference colour = jpeg_reference(frame.colour, false);
  if (layer.width != colour.width || layer.height != colour.height || !layer.owned_pixels) return -1;
  JpegReference grey;
  if (alpha) grey = jpeg_reference(frame.alpha, true);
  int wrong = 0;
  for (int y = 0; y < colour.height; ++y)
    for (int x = 0; x < colour.width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * colour.width + x;
      const std::uint8_t* got = layer.owned_pixels->pixel(x, y);
      const std::uint8_t want_alpha = alpha ? grey.samples[i] : 255;
      if (std::memcmp(got, &colour.samples[i * 4], 3) != 0 || got[3] != want_alpha) ++wrong;
    }
  return wrong;
}

}  // namespace kivra::graphics::testing_layers
