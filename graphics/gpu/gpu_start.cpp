#include "graphics/gpu/gpu_start.h"

namespace kivra::graphics::gpu {

GpuStart start_gpu_drawing(const std::function<platform::GlContextResult()>& make_context,
                           const GpuOptions& options) {
  GpuStart out;
  platform::GlContextResult made;
  if (options.inject == InjectedFailure::context)
    made.error = "no GL context (injected)";
  else
    made = make_context();
  std::string error = made.error;
  if (made.context) out.renderer = GpuRenderer::start(std::move(made.context), options, error);
  if (out.renderer) return out;
  out.reason = error.empty() ? "the GPU renderer did not start" : error;
  if (options.inject == InjectedFailure::shader || error.starts_with("vertex shader") ||
      error.starts_with("fragment shader") || error.starts_with("link"))
    out.boxes.push_back({std::string(shader_check_caption), std::string(shader_check_text)});
  out.boxes.push_back({"", std::string(gpu_fallback_text)});
  return out;
}

}  // namespace kivra::graphics::gpu
