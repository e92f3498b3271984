#include "engine/modules/windows_module.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "base/cp932.h"
#include "engine/engine.h"
#include "engine/modules/configuration_module.h"
#include "engine/modules/graphics_module.h"
#include "engine/modules/menus_module.h"
#include "engine/modules/scripts_module.h"

namespace kivra::engine {

using platform::Event;
using platform::EventType;

WindowsModule::WindowsModule(Engine& engine, ConfigurationModule& configuration, ScriptsModule& scripts,
                             GraphicsModule& graphics, MenusModule& menus)
    : engine_(engine), configuration_(configuration), scripts_(scripts), graphics_(graphics), menus_(menus) {}

WindowsModule::~WindowsModule() {
  // The platform outlives this module: its turn hooks must not call a gone one.
  engine_.platform().before_poll = nullptr;
  engine_.platform().after_poll = nullptr;
  engine_.close_rule = nullptr;
  // The windows outlive this module too: their drag tests ask it.
  for (int n = 0; n < window::window_records; ++n)
    if (platform::Window* w = engine_.window(n)) w->set_drag_area(nullptr);
}

void WindowsModule::bind(ModuleBinder& b) {
  b.startup(StartupStepId::create_window_records, [this] { return create_window_records(); });
  b.startup(StartupStepId::apply_window_mode, [this] { return apply_window_mode(); });
  b.startup(StartupStepId::count_joysticks, [this] {
    platform::WindowSystem* ws = engine_.platform().windows.get();
    joysticks_ = ws ? std::min(ws->open_joysticks(), window::max_joysticks) : 0;
    input_.dead_zone() = engine_.settings().joystick_dead_zone_percent / 100.0;
    return true;
  });
  // Touches arrive as the window system's finger events; nothing to register.
  b.startup(StartupStepId::start_touch_input, [] { return true; });
  b.startup(StartupStepId::apply_full_screen, [this] {
    if (engine_.options().fullscreen) set_full_screen(true);
    return true;
  });
  b.shutdown(ShutdownStepId::restore_display_mode, [this] {
    if (records_[0].full_screen) set_full_screen(false);
  });
  b.frame(FrameStageId::input, [this] { return input_stage(); });
  b.frame(FrameStageId::menu_strip, [this] {
    if (platform::WindowSystem* ws = engine_.platform().windows.get(); ws && engine_.main_window())
      menus_.slide_strip(ws->mouse_state().y);
    return 0;
  });
  b.event([this](const Event& e) { on_event(e); });
  b.commands([this](vm::Vm& vm) {
    context_ = std::make_unique<window::WindowCommandContext>(
        window::WindowCommandContext{records_, input_, static_cast<window::WindowHost&>(*this), cursor_});
    window::install_window_commands(vm, *context_);
  });
}

vm::system::SystemInfo* WindowsModule::info() {
  auto* v = scripts_.system_variables();
  return v ? &v->info() : nullptr;
}

bool WindowsModule::create_window_records() {
  const GameConfig& c = engine_.config();
  records_ = window::make_window_records(c.screen_width, c.screen_height);
  records_[0].exists = true;
  const EngineOptions& o = engine_.options();
  platform::Platform& p = engine_.platform();
  if (!o.input_script.empty()) {
    std::ifstream in(o.input_script, std::ios::binary);
    std::stringstream text;
    if (in) text << in.rdbuf();
    if (!in) {
      engine_.diagnostics() << "kivra: cannot read the input script " << o.input_script << "\n";
      return false;
    }
    window::InputScriptResult r = window::parse_input_script(text.str());
    if (!r.error.empty()) {
      engine_.diagnostics() << "kivra: " << o.input_script << ": " << r.error << "\n";
      return false;
    }
    if (p.capabilities.real_window)
      engine_.diagnostics() << "kivra: warning: --input-script is replayed only by a headless run\n";
    script_ = std::move(r.script);
    replaying_ = true;
  }
  if (!o.record_input.empty()) {
    record_.open(o.record_input, std::ios::binary | std::ios::trunc);
    if (!record_) {
      engine_.diagnostics() << "kivra: cannot write the input record " << o.record_input << "\n";
      return false;
    }
    record_ << "# kivra input record: turn event arguments (see README, scripted input)\n";
    recorded_answers_ = std::make_unique<window::AnswerRecording>(
        p, [this](const std::string& line) { record_ << line << std::flush; }, [this] { return turn_; });
  }
  // Answers of turn 0 are for the boxes start-up shows before the first pump.
  if (auto start = script_.turns.find(0); start != script_.turns.end()) queue_answers(start->second);
  p.before_poll = [this] { before_poll(); };
  p.after_poll = [this](const std::vector<Event>& events) { after_poll(events); };
  engine_.close_rule = [this](const Event& e) { return on_close(e); };
  return true;
}

bool WindowsModule::apply_window_mode() {
  platform::Window* w = engine_.main_window();
  if (!w) return true;
  // The engine configuration is read by now: the record takes the window as made.
  const GameConfig& c = engine_.config();
  records_[0].title = window::window_title(c.title);
  records_[0].visible = c.visible_at_start;
  records_[0].resizable = c.resizable;
  records_[0].width = w->size().width;
  records_[0].height = w->size().height;
  records_[0].x = w->position()[0];
  records_[0].y = w->position()[1];
  if (const auto& size = engine_.options().window_size) {
    records_[0].width = size->first;
    records_[0].height = size->second;
    w->set_size(size->first, size->second);
  }
  return true;
}

// ---- event turns -------------------------------------------------------------

void WindowsModule::before_poll() {
  ++turn_;
  if (!replaying_) return;
  auto it = script_.turns.find(turn_);
  if (it == script_.turns.end()) return;
  platform::Platform& p = engine_.platform();
  const window::InputScriptTurn& t = it->second;
  if (t.clock_ms) p.clock->set_simulated_ms(*t.clock_ms);
  if (p.windows) {
    if (t.display_modes) p.windows->script_display_modes(*t.display_modes);
    if (t.display_mode_refusals > 0) p.windows->script_display_mode_refusals(t.display_mode_refusals);
    for (Event e : t.events) {
      // The script names windows by number; the platform by its own ids.
      if (e.window != 0) {
        platform::Window* w = engine_.window(static_cast<int>(e.window));
        if (!w) continue;  // that sub-window is not open: nothing to close
        e.window = w->id();
      }
      p.windows->post_scripted_event(e);
    }
  }
  if (p.tray)
    for (const platform::TrayEvent& e : t.tray) p.tray->post_scripted(e);
  queue_answers(t);
}

void WindowsModule::queue_answers(const window::InputScriptTurn& t) {
  // Answers wait in their queues for the next box or dialog the scripts open.
  platform::Platform& p = engine_.platform();
  if (p.message_boxes)
    for (int a : t.box_answers) p.message_boxes->queue_scripted_answer(a);
  if (p.dialogs)
    for (const auto& a : t.dialog_answers) p.dialogs->queue_scripted_answer(a);
}

void WindowsModule::after_poll(const std::vector<Event>& events) {
  if (!record_.is_open()) return;
  record_ << window::input_script_clock_line(turn_, engine_.platform().clock->now_ms());
  for (Event e : events) {
    // Only window 0's input replays; of a sub-window's events, its close box.
    const int n = e.window == 0 ? 0 : number_of(e.window);
    if (n < 0 || (n > 0 && e.type != EventType::close_request)) continue;
    e.window = static_cast<std::uint32_t>(n);
    record_ << window::input_script_line(turn_, e);
  }
  record_.flush();
}

bool WindowsModule::window_active() const {
  // Before its first showing nothing could have taken the focus from it.
  // The game is active while any of its windows has the focus.
  Engine& e = engine_;
  const platform::Window* w = e.main_window();
  if (!w || !e.first_frame_done || w->focused()) return true;
  for (int n = 1; n < window::window_records; ++n)
    if (const platform::Window* s = e.window(n); s && s->focused()) return true;
  return false;
}

int WindowsModule::number_of(std::uint32_t id) {
  for (int n = 0; n < window::window_records; ++n)
    if (platform::Window* w = engine_.window(n); w && w->id() == id) return n;
  return -1;
}

void WindowsModule::on_event(const Event& e) {
  vm::system::SystemInfo* in = info();
  platform::Window* w = engine_.main_window();
  const bool main = w && (e.window == 0 || e.window == w->id());
  const int sub = main ? 0 : number_of(e.window);
  if (sub > 0) {
    platform::Window* s = engine_.window(sub);
    if (e.type == EventType::focus_gained || e.type == EventType::focus_lost)
      records_[static_cast<std::size_t>(sub)].active = e.type == EventType::focus_gained;
    // A sub-window that lost what it showed shows its kept picture again.
    if (e.type == EventType::exposed || e.type == EventType::restored) s->present_surface_area(0, 0, 0, 0);
    if (e.type == EventType::moved) {
      records_[static_cast<std::size_t>(sub)].x = e.x;
      records_[static_cast<std::size_t>(sub)].y = e.y;
    }
    if (e.type == EventType::resized) {  // the player's size is the record's
      records_[static_cast<std::size_t>(sub)].width = e.width;
      records_[static_cast<std::size_t>(sub)].height = e.height;
    }
  }
  if (e.type == EventType::resized && (main || sub > 0)) reshape(main ? 0 : sub);
  switch (e.type) {
    case EventType::focus_gained:
    case EventType::focus_lost:
      if (main) records_[0].active = e.type == EventType::focus_gained;
      break;
    case EventType::mouse_wheel: input_.on_wheel(e.wheel); break;
    case EventType::mouse_move: input_.on_move(); break;
    case EventType::key_down:
      if (in) in->last_key = e.key;
      if (!e.repeat) input_.on_press(e.key);
      break;
    case EventType::mouse_button_down:
      // A press on the menu bar is the bar's, not the game's.
      if (main && menus_.on_bar(e.y)) {
        if (e.button == 1) menus_.press_bar(e.x, e.y);
        break;
      }
      if (in && (e.button == 1 || e.button == 2 || e.button == 4)) in->last_button = e.button;
      input_.on_press(e.button);
      break;
    case EventType::touch:
      input_.on_touch();
      if (in) in->last_button = 1;
      break;
    case EventType::minimised:
      if (main && in && window::on_minimised(records_[0], *in).restore) w->restore();
      break;
    case EventType::maximised:
      if (main && in && window::on_maximised(records_[0], *in).restore) w->restore();
      break;
    case EventType::restored:
      if (main) records_[0].minimised = records_[0].maximised = false;
      [[fallthrough]];
    case EventType::exposed:
      // The window lost what it showed: show the kept picture again (nothing new is uploaded).
      if (main) w->present_surface_area(0, 0, 0, 0);
      break;
    case EventType::resized: {
      if (!main) break;
      const int bar = menus_.bar_inset();  // the client below the menu bar is the picture's
      if (records_[0].full_screen) {
        fit_full_screen();  // the drawing size follows the display
      } else if (!records_[0].resizable) {
        // Not the player's drag (a fixed frame): the picture is letterboxed.
        records_[0].width = e.width;
        records_[0].height = e.height - bar;
      } else if (auto r = window::on_resized(records_[0], {e.width, e.height - bar}, game_size(), desktop_size());
                 r.resize_to) {
        w->set_size(r.resize_to->width, r.resize_to->height + bar);
      }
      break;
    }
    case EventType::drop_file:
      if (!in) break;
      if (drop_turn_ != turn_) drops_.clear();  // a new drop replaces the last one's names
      drop_turn_ = turn_;
      drops_.push_back(e.text);
      window::take_dropped_files(drops_, *in, [](const std::string& path) {
        std::error_code ec;
        return std::filesystem::is_directory(path, ec);
      });
      break;
    default: break;
  }
}

bool WindowsModule::on_close(const Event& e) {
  platform::Window* w = engine_.main_window();
  vm::system::SystemInfo* in = info();
  const int n = !w || e.window == 0 ? 0 : number_of(e.window);
  if (n < 0) return false;  // no window of ours: nothing closes
  if (!in || !w) return n == 0;
  const window::Reaction r = window::on_close(records_[static_cast<std::size_t>(n)], *in, [this] {
    platform::MessageBoxRequest q;
    q.caption = engine_.config().title;
    q.text = cp932::from_utf8_lossy("終了します。よろしいですか？");
    q.buttons = platform::MessageButtons::yes_no;
    q.icon = platform::MessageIcon::information;
    auto* boxes = engine_.platform().message_boxes.get();
    return boxes && boxes->show(q) == platform::answer::yes;
  });
  if (r.close_window && n > 0) close_sub_window(n);
  return r.quit;
}

// ---- the input stage ------------------------------------------------------------

window::PointerMapping WindowsModule::pointer_mapping() const {
  window::PointerMapping m;
  const GameConfig& c = engine_.config();
  m.picture_width = c.screen_width;
  m.picture_height = c.screen_height;
  m.display_width = c.screen_width;
  m.display_height = c.screen_height;
  graphics::Presentation* p = graphics_.presentation();
  const graphics::Presenter* presenter = p ? p->presenter(0) : nullptr;
  if (p && presenter && p->current_mode() != graphics::WindowMode::windowed) {
    const graphics::FitSize d = p->display_size();
    m.display_width = d.width;
    m.display_height = d.height;
    m.offset_x = (presenter->client_width() - d.width) / 2;
    m.offset_y = (presenter->client_height() - d.height) / 2;
  }
  return m;
}

int WindowsModule::input_stage() {
  apply_pending_shapes();
  vm::system::SystemInfo* in = info();
  if (!in) return 0;
  platform::WindowSystem* ws = engine_.platform().windows.get();
  platform::Window* w = engine_.main_window();
  window::FramePoll poll;
  records_[0].active = window_active();
  poll.window_active = records_[0].active;
  if (ws && poll.window_active) {
    poll.keyboard = ws->keyboard_state();
    const platform::MouseState m = ws->mouse_state();
    poll.left = m.left;
    poll.right = m.right;
    poll.middle = m.middle;
    poll.extra1 = m.extra1;
    poll.extra2 = m.extra2;
    // Over the menu bar the pointer is above the picture's client area.
    poll.pointers[0] = window::map_pointer(m.x, m.y - menus_.bar_inset(), pointer_mapping());
    // The pointer over no window of ours is outside, wherever SDL last saw it.
    if (w && m.window != 0 && m.window != w->id()) poll.pointers[0].outside = true;
    // A sub-window reads the pointer 1:1 in its client area: where SDL saw it
    // over that window, else the desktop pointer less the window's place.
    std::optional<std::array<int, 2>> desktop_pointer;
    bool desktop_read = false;
    for (int n = 1; n < window::window_records; ++n) {
      platform::Window* s = engine_.window(n);
      if (!s) continue;  // no window: (0, 0) and outside
      std::optional<std::array<int, 2>> client;
      if (m.window != 0 && m.window == s->id()) {
        client = std::array<int, 2>{m.x, m.y};
      } else {
        if (!desktop_read) desktop_pointer = ws->desktop_mouse();
        desktop_read = true;
        const std::array<int, 2> at = s->position();
        if (desktop_pointer) client = std::array<int, 2>{(*desktop_pointer)[0] - at[0], (*desktop_pointer)[1] - at[1]};
      }
      if (!client) continue;
      const platform::Size size = s->size();
      poll.pointers[static_cast<std::size_t>(n)] = window::map_pointer(
          (*client)[0], (*client)[1], {0, 0, size.width, size.height, size.width, size.height});
      // The first active window decides whether a press is outside.
      if (poll.active_window == 0 && w && !w->focused() && s->focused()) poll.active_window = n;
    }
    if (input_.switches().joystick)
      for (int j = 0; j < joysticks_; ++j) {
        const platform::JoystickState s = ws->joystick(j);
        poll.joysticks.push_back({s.ok, s.x, s.y, s.buttons});
      }
  }
  input_.poll(poll, *in);
  input_.update(*in);
  window::CursorInputs c;
  c.now_ms = engine_.platform().clock->now_ms();
  c.outside = poll.pointers[0].outside;
  c.moved = in->keys[window::index_moved].frame_counter > 0;
  c.left = in->keys[window::index_left].frame_counter > 0;
  c.wheel = in->keys[window::index_wheel_forward].frame_counter > 0;
  if (const auto change = cursor_.update(c); change && ws) ws->set_cursor_visible(*change);
  scripts_.vm().check_activation();
  return 0;
}

// ---- the host of the window commands ------------------------------------------------

bool WindowsModule::apply(const window::WindowRecord& r) {
  if (r.number != 0) return apply_sub_window(r);
  platform::Window* w = engine_.main_window();
  if (!w) return true;
  w->set_title(r.title);
  // The record's size is the picture's; the menu bar's rows come on top.
  if (r.size_pending && !r.full_screen && !r.maximised) w->set_size(r.width, r.height + menus_.bar_inset());
  if (r.place_pending) w->set_position(r.x, r.y);
  if (r.frame_pending) w->set_resizable(window::frame_resizable(r));
  if (r.frame_pending && r.maximise_box) w->set_maximise_box(*r.maximise_box);
  // Before the first frame the window is still to be shown by the engine.
  if (r.visibility_pending && engine_.first_frame_done) {
    if (r.visible && !w->visible()) w->show();
    if (!r.visible && w->visible()) w->hide();
  }
  return true;
}

bool WindowsModule::apply_sub_window(const window::WindowRecord& r) {
  platform::WindowSystem* ws = engine_.platform().windows.get();
  platform::Window* w = engine_.window(r.number);
  const bool opened = !w;
  if (opened) {
    if (!ws) return false;
    platform::WindowOptions o;
    o.title = r.title;
    o.width = r.width;
    o.height = r.height;
    o.visible = false;
    std::unique_ptr<platform::Window> made = ws->create_window(o);
    if (!made) {
      engine_.diagnostics() << "kivra: sub-window " << r.number << " could not be opened\n";
      return false;
    }
    w = made.get();
    engine_.set_sub_window(r.number, std::move(made));
  } else {
    w->set_title(r.title);
    if (r.size_pending) w->set_size(r.width, r.height);
  }
  if (r.place_pending) w->set_position(r.x, r.y);
  if (r.frame_pending) w->set_resizable(window::frame_resizable(r));
  if (r.frame_pending && r.maximise_box) w->set_maximise_box(*r.maximise_box);
  if (opened || r.visibility_pending) {
    if (r.visible && !w->visible()) w->show();
    if (!r.visible && w->visible()) w->hide();
    // A hidden window costs nothing: it is presented only while shown.
    graphics_.present_to(r.number, r.visible ? w : nullptr);
  }
  return true;
}

void WindowsModule::close_sub_window(int number) {
  graphics_.present_to(number, nullptr);
  graphics_.layers().set_display_target(number, nullptr);
  engine_.set_sub_window(number, nullptr);
  shapes_[static_cast<std::size_t>(number)].clear();
  // Closed: the next window command for it opens a new one (with a title).
  records_[static_cast<std::size_t>(number)] = window::make_window_records(0, 0)[static_cast<std::size_t>(number)];
}

window::WindowHost::LayerSetAnswer WindowsModule::show_layer_set(int window, std::string_view name) {
  const GraphicsModule::DisplaySet d = graphics_.show_layer_set(window, name);
  if (!d.found) return LayerSetAnswer::missing;
  if (d.width > 0 || d.height > 0) return LayerSetAnswer::shown;
  engine_.show_message("", cp932::from_utf8_lossy("サイズが 0x0 のレイヤセットを表示対象に指定することは出来ません。"));
  engine_.request_close();
  return LayerSetAnswer::no_size;
}

void WindowsModule::raise(int window) {
  if (platform::Window* w = engine_.window(window)) w->raise();
}

void WindowsModule::set_full_screen(bool on) {
  platform::Window* w = engine_.main_window();
  if (!w) return;
  if (on && !(records_[0].full_screen && w->full_screen()) && !enter_full_screen(*w)) on = false;
  records_[0].full_screen = on;
  if (!on) {
    // Leaving full screen gives the display its desktop mode back.
    if (w->full_screen()) w->set_full_screen(false);
    mode_size_.reset();
    if (graphics::Presentation* p = graphics_.presentation()) {
      p->set_mode(std::nullopt);
      p->set_display_size(std::nullopt);
    }
    return;
  }
  fit_full_screen();
}

bool WindowsModule::enter_full_screen(platform::Window& w) {
  platform::WindowSystem* ws = engine_.platform().windows.get();
  mode_size_.reset();
  if (configuration_.user().keep_desktop_mode || !ws) {
    w.set_full_screen(true);
    return true;
  }
  std::vector<window::DisplayMode> modes;
  for (const platform::DisplayMode& m : w.display_modes())
    modes.push_back({m.width, m.height, m.bits_per_pixel, m.refresh_rate});
  const platform::DesktopMetrics d = ws->desktop();
  const window::FullScreenPlan plan =
      window::plan_full_screen(true, modes, {d.width, d.height, d.bits_per_pixel, d.refresh_rate}, game_size());
  if (plan.unsupported) {
    const std::vector<ReportArg> size{std::int64_t{plan.target.width}, std::int64_t{plan.target.height}};
    engine_.show_message("", cp932::from_utf8_lossy("PC環境が %d x %d 解像度でのフルスクリーンに対応していません。"),
                         size);
    return false;
  }
  const window::DisplayMode& m = *plan.mode;
  if (!w.set_full_screen_mode({m.width, m.height, m.bits_per_pixel, m.refresh_rate})) {
    engine_.reporter().simple(105210, false);  // the display refused the mode
    return false;
  }
  mode_size_ = plan.target;
  if (engine_.headless() || engine_.options().verbose)
    engine_.diagnostics() << "kivra: debug: full screen in the display mode " << m.width << "x" << m.height << "x"
                          << m.bits_per_pixel << "@" << m.refresh_rate << "\n";
  return true;
}

void WindowsModule::fit_full_screen() {
  platform::Window* w = engine_.main_window();
  graphics::Presentation* p = graphics_.presentation();
  if (!w || !p) return;
  const window::Extent desktop = desktop_size();
  const platform::Size client = mode_size_ ? platform::Size{mode_size_->width, mode_size_->height} : w->size();
  const window::ScalingRule rule =
      static_cast<window::ScalingRule>(std::clamp(configuration_.user().full_screen_scaling_rule, 0, 3));
  const window::DrawingSize d = window::drawing_size(rule, game_size(), {client.width, client.height}, desktop);
  if (d.too_large) {
    engine_.reporter().simple_plain(100010, true);
    return;
  }
  p->set_mode(graphics::WindowMode::full_screen);
  p->set_display_size(graphics::FitSize{d.width, d.height});
}

void WindowsModule::minimise(int window, bool hide) {
  if (window > 0) {
    if (platform::Window* s = engine_.window(window)) {
      s->minimise();
      if (hide) s->hide();
    }
    return;
  }
  platform::Window* w = engine_.main_window();
  if (window != 0 || !w) return;
  w->minimise();
  if (hide) w->hide();
}

void WindowsModule::restore(int window) {
  if (platform::Window* w = engine_.window(window)) w->restore();
}

void WindowsModule::toggle_maximised(int window) {
  platform::Window* w = engine_.main_window();
  if (window != 0 || !w) return;
  if (records_[0].maximised) {
    w->restore();
  } else if (records_[0].maximise_allowed) {
    w->maximise();
  }
}

std::array<int, 2> WindowsModule::outer_position(int window) {
  if (platform::Window* w = engine_.window(window)) return w->position();
  return {records_[static_cast<std::size_t>(window)].x, records_[static_cast<std::size_t>(window)].y};
}

window::Extent WindowsModule::client_size(int window) {
  if (platform::Window* w = engine_.window(window))
    return {w->size().width, w->size().height - (window == 0 ? menus_.bar_inset() : 0)};
  return {records_[static_cast<std::size_t>(window)].width, records_[static_cast<std::size_t>(window)].height};
}

window::Extent WindowsModule::game_size() { return {engine_.config().screen_width, engine_.config().screen_height}; }

window::Extent WindowsModule::desktop_size() {
  return {engine_.system().desktop.width, engine_.system().desktop.height};
}

void WindowsModule::set_run_while_inactive(bool run) { scripts_.vm().timers().run_while_inactive = run; }

void WindowsModule::set_game_size(int width, int height) {
  // The picture's size is the window layer set's; the window follows it
  // unless full screen or maximised, where the drawing size is recomputed.
  if (records_[0].full_screen) fit_full_screen();
  else if (platform::Window* w = engine_.main_window(); w && !records_[0].maximised)
    w->set_size(width, height + menus_.bar_inset());
}

void WindowsModule::set_timer_running(int timer, bool running) {
  if (auto* v = scripts_.system_variables()) v->set_timer_running(static_cast<std::size_t>(timer), running);
}

void WindowsModule::set_screen_saver_allowed(bool allowed) {
  // A screen-saver build always lets the screen saver through.
  screen_saver_allowed_ = allowed || engine_.source().screen_saver_mode;
  if (auto* ws = engine_.platform().windows.get()) ws->set_screen_saver_allowed(screen_saver_allowed_);
}

void WindowsModule::set_cursor_shown(bool shown) {
  if (auto* ws = engine_.platform().windows.get()) ws->set_cursor_visible(shown);
}

void WindowsModule::set_cursor_shape(window::CursorShape shape) {
  if (auto* ws = engine_.platform().windows.get()) ws->set_cursor_shape(static_cast<int>(shape));
}

void WindowsModule::set_cursor_from_layer(std::string_view layer, std::int64_t hot_x, std::int64_t hot_y) {
  platform::WindowSystem* ws = engine_.platform().windows.get();
  if (!ws) return;
  graphics::LayerTree& layers = graphics_.layers();
  const graphics::ResolvedLayerName name = layers.resolve(layer, std::nullopt, scripts_.layer_path());
  trees::Node* node = name.ok && !name.is_set ? layers.find(name.path, trees::Kind::leaf) : nullptr;
  const graphics::LayerRecord* r = node ? graphics::layer_of(*node) : nullptr;
  const graphics::PixelBuffer* pixels = r ? r->current_pixels() : nullptr;
  if (!pixels) return;  // no such layer (or nothing to show): the cursor stays
  const platform::CursorImage image = window::cursor_image_from_pixels(
      pixels->data(), pixels->width(), pixels->height(), pixels->stride(), r->has_alpha, hot_x, hot_y);
  if (!ws->set_cursor_image(image) && cursor_.first_failure(name.path))
    engine_.show_message_utf8("", "CURSOR CreateIconIndirect エラー");
}

void WindowsModule::move_pointer(std::optional<int> x, std::optional<int> y) {
  platform::WindowSystem* ws = engine_.platform().windows.get();
  platform::Window* w = engine_.main_window();
  vm::system::SystemInfo* in = info();
  if (!ws || !w || !in) return;
  // The side not given stays where the pointer is; the scripts read the new place at once.
  const int px = x.value_or(in->mouse_x[0]), py = y.value_or(in->mouse_y[0]);
  const std::array<int, 2> client = window::unmap_pointer(px, py, pointer_mapping());
  ws->warp_mouse(w->id(), client[0], client[1] + menus_.bar_inset());
  in->mouse_x[0] = px;
  in->mouse_y[0] = py;
}

bool WindowsModule::set_menu_bar(int window, std::string_view group_path) {
  return window != 0 || menus_.set_menu_bar(group_path);  // sub-windows are kept as records only
}

}  // namespace kivra::engine
