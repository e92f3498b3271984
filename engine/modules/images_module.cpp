#include "engine/modules/images_module.h"

#include "base/cp932.h"
#include "engine/engine.h"
#include "engine/modules/resources_module.h"
#include "engine/modules/worker_pool_module.h"
#include "graphics/commands/layer_images.h"
#include "graphics/imaging/decode_status_delivery.h"
#include "graphics/imaging/layer_image_load.h"
#include "graphics/imaging/pool_runner.h"

namespace kivra::engine {

ImagesModule::ImagesModule(Engine& engine, ResourcesModule& resources, WorkerPoolModule& workers)
    : engine_(engine),
      resources_(resources),
      workers_(workers),
      frame_archives_(engine.settings().frame_archive_mask) {}

ImagesModule::~ImagesModule() { stop(); }

void ImagesModule::stop() {
  if (preloader_) preloader_->stop();
  if (decoder_) decoder_->quit();
}

void ImagesModule::bind(ModuleBinder& b) {
  engine_.add_waiting_flag([this] { return !decoder_ || decoder_->idle(); });
  b.startup(StartupStepId::start_image_threads, [this] {
    // The decoders already give transparent pixels the filler, so the thread
    // adds no second pass; the two `.kcg` parts go to the pool once it runs.
    decoders::DecodeEnvironment environment;
    environment.webp_supported = true;
    environment.run_two_jobs = [this](const std::function<void()>& first, const std::function<void()>& second) {
      if (WorkerPool* pool = workers_.pool()) {
        imaging::two_job_runner(*pool)(first, second);
      } else {
        first();
        second();
      }
    };
    decoder_ = std::make_unique<imaging::ImageDecoderThread>(imaging::library_decoders(std::move(environment)),
                                                             imaging::Normalise::by_decoder);
    preloader_ = std::make_unique<Preloader>(resources_.loader(), cache_, imaging::preload_decoder(*decoder_));
    preloader_->start();
    return true;
  });
  b.shutdown(ShutdownStepId::stop_image_threads, [this] { stop(); });
}

bool ImagesModule::load_layer_image(graphics::LayerRecord& layer, std::string_view file, const std::string& command) {
  imaging::StatusOutlets outlets;
  outlets.message_box = [this](std::string_view text, bool default_caption) {
    // The system's own caption of a box that names none.
    const std::string caption = default_caption ? cp932::from_utf8_lossy("エラー") : std::string();
    engine_.show_message(caption, "%s", std::vector<ReportArg>{std::string(text)});
  };
  outlets.log = [this](std::string_view text) { resources_.notices().trace(text); };
  return graphics::load_image_file(resources_.loader(), cache_, *decoder_, layer, file, command, std::move(outlets),
                                   engine_.reporter());
}

}  // namespace kivra::engine
