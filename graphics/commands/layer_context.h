#pragma once
// What the layer commands work on besides the script machine: the layer
// tree, the compositor (a resized layer set composes into its own buffer),
// the scripts' current layer path, the frame-changed flag, and the engine
// services they consult (image files, frame archives, message boxes, window
// sizes, the mouse). Every service may stay empty; the default is given with
// it, so a test sets only what it looks at.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "graphics/compositor/compositor.h"
#include "graphics/layers/layer_tree.h"
#include "resources/loader.h"

namespace kivra::frame_archive {
class FrameArchives;
}

namespace kivra::graphics {

struct WindowPoint {
  std::int64_t x = 0, y = 0;
};

// The GPU renderer as the layer commands drive it (texture layers, the
// screen layer, a redraw on request).
class LayerRenderer {
public:
  virtual ~LayerRenderer() = default;
  // Makes the layer's texture in slot `slot` (0-based); false after a report.
  virtual bool create_texture(LayerRecord& layer, std::int64_t slot) = 0;
  // The screen layer by its absolute path ("" for none); the renderer
  // looks it up when it draws, so a deleted layer is never used.
  virtual void set_screen_layer(std::string_view path) = 0;
  // Draws the frame through the GPU now.
  virtual void redraw() = 0;
};

struct LayerContext {
  explicit LayerContext(LayerTree& t) : tree(t) {}

  LayerTree& tree;
  Compositor* compositor = nullptr;  // null: resized sets are not composed
  // The scripts' current layer path, read at each use (scripts change it
  // through a system variable). Empty: "W0".
  std::function<std::string_view()> layer_path;
  std::string_view current_layer_path() const { return layer_path ? layer_path() : "W0"; }
  // Set by every layer change that alters the picture; the composition
  // step clears it.
  bool frame_changed = false;
  // The active GPU renderer. Null (the CPU path): the texture, screen
  // layer and redraw arguments do nothing, the values kept for it are still
  // stored.
  LayerRenderer* gpu = nullptr;

  // The game's files (packs and the game folder), read by the frame
  // archives.
  Loader* loader = nullptr;
  // Image files (argument 46): the engine and the test harness bind it to
  // load_image_file over their loader, image cache and decoder thread; a
  // test may hand in pictures of its own. False after a report, which
  // fails the command and ends the engine. Empty: every file gives the
  // placeholder.
  std::function<bool(LayerRecord& layer, std::string_view file)> load_image;

  // The engine's frame archives (attach and show, release, header values),
  // read through `loader`. Null: no layer holds an archive (attaching and
  // showing do nothing, release finds nothing, queries give 0).
  frame_archive::FrameArchives* frame_archives = nullptr;

  // A plain message box with this text. Empty: none is shown.
  std::function<void(std::string_view text)> message_box;
  // Window 0..3's screen size. Empty: the root's size (the game screen).
  std::function<std::pair<std::int64_t, std::int64_t>(int window)> screen_size;
  // The mouse position in window 0..3. Empty or nothing: no position.
  std::function<std::optional<WindowPoint>(int window)> mouse_position;
};

}  // namespace kivra::graphics
