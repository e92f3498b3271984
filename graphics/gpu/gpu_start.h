#pragma once
// Starting GPU drawing with its fall-back: a context from the platform, the
// renderer's capability check, and on any failure the message boxes to show
// before the engine goes on with the CPU compositor (the shader check names
// the settings tool; every failure ends with the switch to CPU drawing).
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/gpu/gpu_renderer.h"
#include "platform/gl/gl_context.h"

namespace kivra::graphics::gpu {

inline constexpr std::string_view gpu_fallback_text = "GPU描画が出来ませんでした。CPU描画に移行します。";
inline constexpr std::string_view shader_check_caption = "環境チェック";
inline constexpr std::string_view shader_check_text =
    "ビデオカードにピクセルシェーダ 2.0以降 が実装されていません。\r\n"
    "ビデオカードが推奨スペック(※DirectX9.0 に対応したAGP/PCI-E接続ビデオカード、もしくはチップセット)を\r\n"
    "満たしていない可能性があります。\r\n\r\n"
    "[エンジン設定.exe]を起動して頂き、ゲーム画面の描画方法の項目を【 CPU(バイリニア) 】にセットして\r\n"
    "起動し直していただければ動作いたします。";

// What scripts read as the graphics interface's version: scripts test it
// for 9 and more before they use GPU effects.
inline constexpr int graphics_interface_version = 9;

struct StartBox {
  std::string caption;  // empty: a plain box
  std::string text;
};

struct GpuStart {
  std::unique_ptr<GpuRenderer> renderer;  // null: draw with the CPU
  std::vector<StartBox> boxes;            // to show, in order
  std::string reason;                     // for the diagnostics
};

GpuStart start_gpu_drawing(const std::function<platform::GlContextResult()>& make_context,
                           const GpuOptions& options);

}  // namespace kivra::graphics::gpu
