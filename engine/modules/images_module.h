#pragma once
// Image files for layers: the image cache, the image decoder thread, the
// preload worker that decodes ahead into the cache, and the frame archives
// scripts attach to layers. Decoding a `.kcg` file runs its two parts on the
// worker pool once it runs.
#include <memory>
#include <string_view>

#include "base/module.h"
#include "graphics/frame_archive/frame_archives.h"
#include "graphics/imaging/image_decoder_thread.h"
#include "graphics/layers/layer_record.h"
#include "resources/image_cache.h"
#include "resources/image_loading.h"

namespace kivra::engine {

class Engine;
class ResourcesModule;
class WorkerPoolModule;

class ImagesModule : public Module {
public:
  ImagesModule(Engine& engine, ResourcesModule& resources, WorkerPoolModule& workers);
  ~ImagesModule() override;
  const char* name() const override { return "images"; }
  void bind(ModuleBinder& binder) override;

  ImageCache& cache() { return cache_; }
  frame_archive::FrameArchives& frame_archives() { return frame_archives_; }
  // Loads an image file into the layer (decoded on the decoder thread, or
  // the placeholder for a missing file); false after a report, which names
  // `command` as the one that failed.
  bool load_layer_image(graphics::LayerRecord& layer, std::string_view file, const std::string& command);

private:
  void stop();

  Engine& engine_;
  ResourcesModule& resources_;
  WorkerPoolModule& workers_;
  ImageCache cache_;
  frame_archive::FrameArchives frame_archives_;
  std::unique_ptr<imaging::ImageDecoderThread> decoder_;
  std::unique_ptr<Preloader> preloader_;  // before the decoder it uses goes
};

}  // namespace kivra::engine
