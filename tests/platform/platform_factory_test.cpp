#include "platform/platform.h"

#include <cstdlib>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/platform/temp_folder.h"

namespace kivra::platform {
namespace {

// Sets an environment variable for one scope.
class EnvScope {
public:
  // A null value removes the variable. The old value is copied before the change, because the
  // pointer from getenv may not survive setenv or unsetenv.
  EnvScope(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~EnvScope() {
    if (had_)
      ::setenv(name_, old_.c_str(), 1);
    else
      ::unsetenv(name_);
  }

private:
  // Not copied, so the name has to outlive the scope; string literals do.
  const char* name_;
  std::string old_;
  // Tells a variable that was unset from one that was empty, which old_ alone can't.
  bool had_ = false;
};

TEST(BackendChoice, EnvironmentAndDisplay) {
  {
    EnvScope e("KIVRA_PLATFORM", "headless");
    EXPECT_EQ(backend_from_environment(Backend::automatic), Backend::headless);
    EXPECT_EQ(backend_from_environment(Backend::sdl), Backend::headless);
  }
  {
    EnvScope e("KIVRA_PLATFORM", "null");
    EXPECT_EQ(backend_from_environment(Backend::automatic), Backend::headless);
  }
  {
    EnvScope e("KIVRA_PLATFORM", "sdl");
    EXPECT_EQ(backend_from_environment(Backend::automatic), Backend::sdl);
    EXPECT_EQ(backend_from_environment(Backend::headless), Backend::headless);  // --headless wins
  }
  {
    EnvScope e("KIVRA_PLATFORM", nullptr);
    EXPECT_EQ(backend_from_environment(Backend::automatic), Backend::automatic);
  }
  // An empty WAYLAND_DISPLAY counts as no display. Scopes unwind in reverse, so d2 first puts
  // DISPLAY back to unset and d then restores what it was before the test.
  EnvScope d("DISPLAY", nullptr), w("WAYLAND_DISPLAY", "");
  EXPECT_FALSE(display_available());
  EnvScope d2("DISPLAY", ":5");
  EXPECT_TRUE(display_available());
}

TEST(HeadlessPlatform, IsWiredFromTheOptions) {
  testing::TempFolder locks;
  std::ostringstream out;
  PlatformOptions options;
  options.fake_clock = true;
  options.fake_clock_start = 4000000000u;
  options.lock_folder = locks.path();
  options.program_path = "/opt/game/kivra";
  options.headless_output = &out;
  auto p = make_headless_platform(options);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->backend_name, "headless");
  EXPECT_FALSE(p->capabilities.real_window);
  EXPECT_FALSE(p->capabilities.native_message_boxes);
  EXPECT_EQ(p->clock->now_ms(), 4000000000u);
  p->clock->sleep_ms(16);
  EXPECT_EQ(p->clock->now_ms(), 4000000016u);
  EXPECT_EQ(p->process->program_path(), "/opt/game/kivra");
  EXPECT_EQ(p->instance->lock_folder(), locks.path());
  MessageBoxRequest r;
  r.text = "hello";
  EXPECT_EQ(p->message_boxes->show(r), answer::ok);
  EXPECT_NE(out.str().find("hello"), std::string::npos);
  auto window = p->windows->create_window({});
  EXPECT_TRUE(window);
  EXPECT_EQ(p->windows->desktop().width, 1920);
  EXPECT_TRUE(p->audio->open({}, nullptr));
}

TEST(HeadlessPlatform, ActivationFromAnotherStartBecomesAnEvent) {
  testing::TempFolder locks;
  PlatformOptions options;
  options.lock_folder = locks.path();
  auto p = make_headless_platform(options);
  ASSERT_TRUE(p->instance->listen_for_activation("game"));
  EXPECT_TRUE(poll_platform_events(*p).empty());
  // Plays a second start of the program: the same lock folder and the name "game" lead it to p.
  InstanceGuard second(locks.path());
  ASSERT_TRUE(second.activate_running("game"));
  auto events = poll_platform_events(*p);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, EventType::activate_request);
  EXPECT_TRUE(poll_platform_events(*p).empty());
}

}  // namespace
}  // namespace kivra::platform
