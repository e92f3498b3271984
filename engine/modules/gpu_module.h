#pragma once
// GPU drawing, when the user settings ask for it: the GL renderer started
// on the platform's context (or the fall-back to the CPU compositor with
// its message), plugged into the layer commands, drawing window 0's texture
// layers over the CPU picture in the frame's E-mote stage, and released at
// shutdown. While scripts switch GPU presentation on, window 0's scaled
// picture goes through the renderer's screen filter; its first failure
// shows the fall-back message and presentation stays with the CPU. Also
// the E-mote command on the runtime binding (absent on this platform) and
// the graphics-interface version scripts read.
#include <memory>

#include "base/module.h"
#include "graphics/emote/emote_library.h"
#include "graphics/gpu/emote_command.h"
#include "graphics/gpu/gpu_frame.h"
#include "graphics/gpu/gpu_renderer.h"

namespace kivra::engine {

class Engine;
class ConfigurationModule;
class GraphicsModule;
class ScriptsModule;
class WorkerPoolModule;

class GpuModule : public Module {
public:
  GpuModule(Engine& engine, ConfigurationModule& configuration, ScriptsModule& scripts, GraphicsModule& graphics,
            WorkerPoolModule& workers)
      : engine_(engine), configuration_(configuration), scripts_(scripts), graphics_(graphics), workers_(workers) {}
  ~GpuModule() override;
  const char* name() const override { return "gpu"; }
  void bind(ModuleBinder& binder) override;

  // Null while drawing with the CPU.
  graphics::gpu::GpuRenderer* renderer() { return renderer_.get(); }

private:
  void install_commands(vm::Vm& vm);
  bool start();
  void release();
  int frame();
  void fall_back(std::string_view reason);
  // Window 0's scaler follows the scripts' switch and the renderer.
  void route_presentation();
  void presentation_failed();

  Engine& engine_;
  ConfigurationModule& configuration_;
  ScriptsModule& scripts_;
  GraphicsModule& graphics_;
  WorkerPoolModule& workers_;
  emote::EmoteLibrary emote_;  // the runtime is absent: the null binding
  std::unique_ptr<graphics::gpu::EmoteContext> emote_context_;
  std::unique_ptr<graphics::gpu::GpuRenderer> renderer_;
  graphics::gpu::GpuFrame frame_;
  int screen_filter_ = 2;             // the screen filter's mode (2 sharpened bilinear)
  bool presentation_available_ = true;  // cleared for the run by a failed present
};

}  // namespace kivra::engine
