#pragma once
// The input dialog the engine draws itself, for a window run where the
// desktop offers no dialog that takes text: a modal box over the game
// picture (engine/input_box_painter.h), fed by the window system's text
// input, so the input method works, and edited as
// window/input_box_editor.h says; Ctrl+V pastes the clipboard's text (its
// line breaks dropped). Enter or a click on OK confirms it; like
// the desktop's input dialog it has no cancel and no close, so Escape and
// closing the window do nothing. A quit of the whole program (the desktop
// logging out, SIGTERM) ends the box with what was typed, and the engine
// then ends. The game picture is put back when the box closes.
#include <functional>
#include <optional>
#include <string>

#include <vector>

#include "engine/input_box_painter.h"
#include "platform/dialogs.h"
#include "platform/window.h"
#include "text/text_system.h"
#include "window/input_box_editor.h"

namespace kivra::engine {

class Engine;

// One open box over a window: each turn takes the events of one poll and
// draws the box over the picture the window showed when it opened; finish()
// puts that picture back.
class InputBoxSession {
public:
  InputBoxSession(platform::Window& window, text::TextSystem& text, const platform::TextInputRequest& request);
  // False when the window has no size to draw in. Before the first frame
  // the box is drawn over black.
  bool ready() const { return width_ > 0; }
  // True once the box is confirmed (nothing more is drawn then).
  bool turn(const std::vector<platform::Event>& events, bool caret_shown);
  void finish();
  std::string answer() const;  // UTF-8
  const window::InputBoxEditor& editor() const { return editor_; }
  const InputBoxLayout& layout() const { return layout_; }

  // Ctrl+V types the clipboard's text (UTF-8; nothing when it holds none).
  std::function<std::optional<std::string>()> clipboard_text;
  std::function<bool()> control_held;

private:
  platform::Window& window_;
  InputBoxPainter painter_;
  std::vector<std::uint8_t> backdrop_;
  int width_ = 0, height_ = 0;
  window::InputBoxEditor editor_;
  std::string caption_;
  InputBoxLayout layout_;
  bool done_ = false;
};

class DrawnInputBox final : public platform::Dialogs {
public:
  // `text` gives the text system once the text commands exist (null before).
  DrawnInputBox(Engine& engine, std::function<text::TextSystem*()> text);

  // A main window and a text system.
  bool available() const override;
  std::optional<std::string> input_text(const platform::TextInputRequest& request) override;
  std::optional<std::string> choose_file(const platform::FileChooserRequest&) override { return std::nullopt; }

private:
  Engine& engine_;
  std::function<text::TextSystem*()> text_;
};

}  // namespace kivra::engine
