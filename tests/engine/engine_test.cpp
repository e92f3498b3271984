#include "engine/engine.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "base/cp932.h"
#include "engine/error_dialog.h"
#include "engine/startup_table.h"
#include "engine_fixture.h"

namespace kivra::engine {
namespace {

using test::EngineRun;
using test::GameFolder;

// Message box texts are CP932, while the literals in these tests are UTF-8.
std::string u8(const std::string& s) { return cp932::to_utf8_lossy(s); }

platform::Event event(platform::EventType type, std::uint32_t window = 0) {
  platform::Event e;
  e.type = type;
  e.window = window;
  return e;
}

// folder is declared first because run is built from its paths and must be gone before the folders
// are removed.
struct EngineTest : ::testing::Test {
  GameFolder folder;
  EngineRun run{folder.path(), folder.lock_folder()};
  Engine& engine() { return *run.engine; }
};

TEST_F(EngineTest, StartUpHasItsThirtyNineStepsInOrderEachBoundOrAccountedFor) {
  const auto steps = startup_table();
  int number = 0;
  std::set<std::string> names;
  for (const auto& s : steps) {
    EXPECT_TRUE(s.number == number || s.number == number + 1) << s.name;
    number = s.number;
    names.insert(s.name);
  }
  EXPECT_EQ(number, 39);
  EXPECT_EQ(names.size(), steps.size());
  // The bare shell binds its own steps (the frame thread is the Engine's
  // own too) and nothing else.
  for (const auto& s : steps) {
    const bool shell = (std::string_view(s.owner) == kShellOwner || std::string_view(s.owner) == "frame thread") &&
                       !s.nothing_here;
    EXPECT_EQ(engine().startup_status(s.id) == StepStatus::bound, shell) << s.name;
  }
  EXPECT_TRUE(engine().binding_problems().empty());
}

// A module standing in for a subsystem: binds what the test gives it.
struct StandIn final : Module {
  StandIn(const char* name, std::function<void(ModuleBinder&)> bind) : name_(name), bind_(std::move(bind)) {}
  const char* name() const override { return name_; }
  void bind(ModuleBinder& b) override { bind_(b); }
  const char* name_;
  std::function<void(ModuleBinder&)> bind_;
};

TEST_F(EngineTest, AModuleBindsOnlyWhatItOwnsAndOnlyOnce) {
  StandIn scripts("scripts", [](ModuleBinder& b) {
    b.startup(StartupStepId::start_script_system, [] { return true; });
    b.frame(FrameStageId::walk_tasks, [] { return 0; });
  });
  engine().add_module(scripts);
  EXPECT_EQ(engine().startup_status(StartupStepId::start_script_system), StepStatus::bound);
  EXPECT_STREQ(engine().startup_binder(StartupStepId::start_script_system), "scripts");
  EXPECT_TRUE(engine().binding_problems().empty());
  StandIn stray("sound", [](ModuleBinder& b) {
    b.startup(StartupStepId::start_script_system, [] { return true; });  // twice, and not its own
    b.startup(StartupStepId::load_webp_library, [] { return true; });    // nothing to do here
  });
  engine().add_module(stray);
  ASSERT_EQ(engine().binding_problems().size(), 4u);
  EXPECT_NE(engine().binding_problems()[0].find("already bound by scripts"), std::string::npos);
  EXPECT_NE(engine().binding_problems()[1].find("belongs to scripts"), std::string::npos);
  EXPECT_NE(engine().binding_problems()[2].find("nothing to do"), std::string::npos);
  EXPECT_NE(engine().binding_problems()[3].find("belongs to shell"), std::string::npos);
  // The wrong bindings were kept out.
  EXPECT_STREQ(engine().startup_binder(StartupStepId::start_script_system), "scripts");
  EXPECT_EQ(engine().startup_status(StartupStepId::load_webp_library), StepStatus::nothing_here);
}

TEST_F(EngineTest, HeadlessStartUpNamesEachSkippedStepOnce) {
  ASSERT_TRUE(engine().enter());
  ASSERT_TRUE(engine().start_up());
  const std::string out = run.output();
  for (const auto& s : startup_table()) {
    const std::string line = std::string("(") + s.name + ") skipped";
    const auto at = out.find(line);
    EXPECT_EQ(at != std::string::npos, engine().startup_status(s.id) == StepStatus::not_built) << s.name;
    if (at != std::string::npos) {
      EXPECT_EQ(out.find(line, at + 1), std::string::npos) << s.name;
    }
  }
  EXPECT_NE(out.find("kivra: debug: start-up step 35 (start the sound system) skipped: sound is not built yet"),
            std::string::npos)
      << out;
  engine().shut_down();
}

TEST_F(EngineTest, FrameStepCallsItsStagesInOrder) {
  std::vector<std::string> calls;
  auto st = [this](FrameStageId id) -> std::function<int()>& { return engine().frame_stage(id); };
  st(FrameStageId::movie) = [&] { return calls.push_back("movie"), 0; };
  st(FrameStageId::input) = [&] { return calls.push_back("input"), 0; };
  st(FrameStageId::walk_tasks) = [&] { return calls.push_back("walk"), 0; };
  st(FrameStageId::update_layers) = [&] { return calls.push_back("layers"), 0; };
  st(FrameStageId::compose) = [&] { return calls.push_back("compose"), 0; };
  st(FrameStageId::emote) = [&] {
    return calls.push_back("emote@" + std::to_string(engine().pacer().stats().frames_this_second)), 0;
  };
  st(FrameStageId::menu_strip) = [&] { return calls.push_back("menu strip"), 0; };
  st(FrameStageId::present) = [&] { return calls.push_back("present"), 0; };
  st(FrameStageId::popup_menu) = [&] { return calls.push_back("popup"), 0; };
  ASSERT_TRUE(engine().enter());
  ASSERT_TRUE(engine().start_up());
  EXPECT_EQ(engine().frame_step(), 0);
  // emote@1: the pacing ran (and counted the frame) before E-mote.
  EXPECT_EQ(calls, (std::vector<std::string>{"movie", "input", "walk", "layers", "compose", "emote@1", "menu strip",
                                             "present", "popup"}));
  EXPECT_EQ(engine().frame_counter, 1u);
  EXPECT_EQ(engine().walk_counter, 1u);
  EXPECT_TRUE(run.window()->visible());  // shown on the first frame
  EXPECT_EQ(engine().shut_down(), kExitOk);
}

TEST_F(EngineTest, WalkRepeatsOnRestartAndAWalkResultEndsTheFrame) {
  int walks = 0, composes = 0;
  engine().frame_stage(FrameStageId::walk_tasks) = [&, &e = engine()] {
    ++walks;
    e.walk_restart = walks == 1;  // the first walk asks for another
    return walks == 3 ? 1 : 0;
  };
  engine().frame_stage(FrameStageId::compose) = [&] { return ++composes, 0; };
  ASSERT_TRUE(engine().enter());
  ASSERT_TRUE(engine().start_up());
  EXPECT_EQ(engine().frame_step(), 0);
  EXPECT_EQ(walks, 2);
  EXPECT_EQ(engine().walk_counter, 2u);
  EXPECT_EQ(engine().frame_step(), 1);  // the third walk asked to stop
  EXPECT_TRUE(engine().quit_requested);
  EXPECT_EQ(composes, 1);
  engine().shut_down();
}

TEST_F(EngineTest, LateFrameSkipsNextComposeAndPresentButScriptsRun) {
  struct Case {
    std::uint32_t work_ms;
    bool skipped;
  };
  for (const Case c : {Case{60, false}, Case{17 + 60, true}, Case{17 + 300, false}}) {
    GameFolder f;
    EngineRun r(f.path(), f.lock_folder());
    Engine& e = *r.engine;
    int frame = 0, walks = 0, composes = 0, presents = 0;
    e.frame_stage(FrameStageId::walk_tasks) = [&] {
      ++walks;
      if (frame == 2) r.clock().advance(c.work_ms);  // the second frame's scripts are slow
      return 0;
    };
    e.frame_stage(FrameStageId::compose) = [&] { return ++composes, 0; };
    e.frame_stage(FrameStageId::present) = [&] { return ++presents, 0; };
    ASSERT_TRUE(e.enter());
    ASSERT_TRUE(e.start_up());
    for (frame = 1; frame <= 3; ++frame) e.frame_step();
    EXPECT_EQ(walks, 3) << c.work_ms;
    EXPECT_EQ(composes, c.skipped ? 2 : 3) << c.work_ms;
    EXPECT_EQ(presents, c.skipped ? 2 : 3) << c.work_ms;
    e.shut_down();
  }
}

TEST_F(EngineTest, RunStopsAfterTheFrameLimitAndReleasesItsLocks) {
  GameFolder f;
  EngineRun r(f.path(), f.lock_folder());
  // The options are fixed at construction; build one with a frame limit.
  EngineOptions o;
  o.game_folder = f.path();
  o.max_frames = 120;
  o.diagnostics = &r.out;
  // This engine borrows the platform of r, whose own engine is not started here.
  Engine e(*r.platform, std::move(o));
  std::uint32_t start = r.clock().now_ms();
  EXPECT_EQ(e.run(), kExitOk);
  EXPECT_EQ(e.frame_counter, 120u);
  // 120 frames of the fake clock: two seconds less the truncated fraction.
  EXPECT_EQ(r.clock().now_ms() - start, 1999u);
  EXPECT_EQ(r.window(), nullptr);  // the window is gone
  // --frames 0 runs no frame at all.
  EngineOptions zero;
  zero.game_folder = f.path();
  // Zero is a real limit; leaving max_frames unset, as the fixture does, lets the loop run until
  // something ends it.
  zero.max_frames = 0;
  zero.diagnostics = &r.out;
  Engine z(*r.platform, std::move(zero));
  EXPECT_EQ(z.run(), kExitOk);
  EXPECT_EQ(z.frame_counter, 0u);
  // A second run in the same folder can start now.
  EngineRun again(f.path(), f.lock_folder());
  // enter and start_up would be refused if either earlier run still held a lock on this folder.
  EXPECT_TRUE(again.engine->enter());
  EXPECT_TRUE(again.engine->start_up());
  again.engine->shut_down();
}

TEST_F(EngineTest, CloseRequestEndsTheMainLoop) {
  ASSERT_TRUE(engine().enter());
  ASSERT_TRUE(engine().start_up());
  // Each queue_events call supplies the events of one main-loop turn. The two empty turns run a
  // frame each, and the close request ends the loop before a third.
  run.windows().queue_events({});
  run.windows().queue_events({});
  run.windows().queue_events({event(platform::EventType::close_request, run.window()->id())});
  engine().main_loop();
  EXPECT_EQ(engine().frame_counter, 2u);
  EXPECT_EQ(engine().shut_down(), kExitOk);
}

TEST_F(EngineTest, MinimisedMainLoopSleepsInsteadOfSpinning) {
  int walks = 0;
  engine().frame_stage(FrameStageId::walk_tasks) = [&] { return ++walks, 0; };
  ASSERT_TRUE(engine().enter());
  ASSERT_TRUE(engine().start_up());
  run.windows().queue_events({event(platform::EventType::minimised)});
  for (int i = 0; i < 5; ++i) run.windows().queue_events({});
  run.windows().queue_events({event(platform::EventType::close_request)});
  std::uint32_t t = run.clock().now_ms();
  engine().main_loop();
  EXPECT_EQ(walks, 0);
  EXPECT_EQ(engine().frame_counter, 6u);
  EXPECT_EQ(run.clock().now_ms() - t, 6u * 16u);  // one whole period per minimised frame
  engine().shut_down();
}

TEST_F(EngineTest, FailedStartUpShutsDownWithoutHangingOnAThreadThatEndsOnQuit) {
  std::thread worker;
  StandIn resources("resources", [&](ModuleBinder& b) {
    b.startup(StartupStepId::start_file_reader, [&] {
    Engine& e = engine();
    e.cache_worker_state = 0;
    // Like the cache worker: runs until `quit requested`, then says it finished.
    worker = std::thread([&e] {
      while (!e.quit_requested) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      e.cache_worker_state = 9;
    });
    return true;
    });
  });
  StandIn workers("workers", [](ModuleBinder& b) { b.startup(StartupStepId::start_worker_pool, [] { return false; }); });
  engine().add_module(resources);
  engine().add_module(workers);
  EXPECT_EQ(engine().run(), kExitFatal);
  worker.join();
  EXPECT_EQ(engine().failed_step(), startup_step_info(StartupStepId::start_worker_pool).name);
  EXPECT_EQ(engine().frame_counter, 0u);
}

TEST_F(EngineTest, FatalReportEndsTheRunWithNonZeroExitAndIsPrinted) {
  engine().reporter().set_position_source([] { return std::optional<ScriptPosition>({"main.txt", 7}); });
  engine().frame_stage(FrameStageId::walk_tasks) = [&e = engine()] {
    if (e.frame_counter == 3) e.reporter().error(104060, true, {std::string("bg.png")});
    return 0;
  };
  EXPECT_EQ(engine().run(), kExitFatal);
  EXPECT_EQ(engine().frame_counter, 3u);
  EXPECT_NE(run.output().find("kivra: error 104060 in main.txt line 7:"), std::string::npos) << run.output();
  EXPECT_NE(run.output().find("[bg.png]ファイルが"), std::string::npos);
}

TEST_F(EngineTest, SecondStartOfTheSameGameIsRefusedOrActivatesTheFirst) {
  ASSERT_TRUE(engine().enter());
  ASSERT_TRUE(engine().start_up());
  {
    EngineRun second(folder.path(), folder.lock_folder());
    // Being refused because the game already runs counts as a normal end, not as a failure.
    EXPECT_EQ(second.engine->run(), kExitOk);
    EXPECT_EQ(second.engine->frame_counter, 0u);
    ASSERT_EQ(second.boxes().shown().size(), 1u);
    EXPECT_EQ(u8(second.boxes().shown()[0].text), "ソフトウェアが起動中です。");
    EXPECT_EQ(second.windows().open_windows(), 0u);
  }
  {
    EngineSettings s;
    s.activate_running_instance = true;
    EngineRun second(folder.path(), folder.lock_folder(), "kivra", s);
    // With activation on, the second start gives up its turn without a message and leaves a
    // request for the first.
    EXPECT_EQ(second.engine->run(), kExitOk);
    EXPECT_TRUE(second.boxes().shown().empty());
  }
  // The running one gets the activation on its next main-loop turn.
  run.windows().queue_events({});
  run.windows().queue_events({event(platform::EventType::close_request)});
  // The second run is destroyed by now, so the request must have outlived it to be found here.
  engine().main_loop();
  const auto& calls = run.window()->calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "raise"), calls.end());
  engine().shut_down();
}

TEST_F(EngineTest, TwoProgramsInOneFolderAreRefusedUnlessTheSecondCarriesItsGame) {
  ASSERT_TRUE(engine().enter());
  ASSERT_TRUE(engine().start_up());
  EngineRun other(folder.path(), folder.lock_folder(), "other-program");
  EXPECT_EQ(other.engine->run(), kExitOk);
  EXPECT_EQ(other.engine->failed_step(), startup_step_info(StartupStepId::take_folder_lock).name);
  EXPECT_EQ(u8(other.boxes().shown().at(0).text), "ソフトウェアが起動中です。");

  // A one-file game skips the folder check.
  auto base = folder.path() / "plain", pack = folder.path() / "p.kpf";
  std::ofstream(base, std::ios::binary) << "ELF";
  std::ofstream(pack, std::ios::binary) << "PACK";
  std::string error;
  ASSERT_TRUE(bundle_game(base, pack, folder.path() / "bundled", false, error)) << error;
  EngineRun bundled(folder.path(), folder.lock_folder(), "bundled");
  ASSERT_TRUE(bundled.engine->enter());
  EXPECT_TRUE(bundled.engine->source().embedded_data_mode);
  EXPECT_TRUE(bundled.engine->source().packaged_mode);
  EXPECT_TRUE(bundled.engine->start_up()) << bundled.engine->failed_step();
  bundled.engine->shut_down();
  engine().shut_down();
}

TEST_F(EngineTest, DamagedAppendedDataIsAClearMessage) {
  // The trailer is well formed, but its offset 0x40 is 64 and the file has just 20 + 16 = 36
  // bytes. The length 16 is given because the literal contains zero bytes and would otherwise be
  // cut at the first.
  std::ofstream(folder.path() / "broken", std::ios::binary)
      << std::string(20, 'x') << std::string("KVRS\x40\0\0\0\0\0\0\0KVRS", 16);
  EngineRun r(folder.path(), folder.lock_folder(), "broken");
  EXPECT_EQ(r.engine->run(), kExitFatal);
  EXPECT_NE(u8(r.boxes().shown().at(0).text).find("damaged"), std::string::npos);
}

TEST_F(EngineTest, StartGuardIsWaitedForWithATimeOut) {
  platform::NamedLock held;
  // The test holds the guard for its whole length, so the engine can only wait until its time runs
  // out.
  ASSERT_EQ(held.try_acquire(folder.lock_folder(), platform::start_guard_name), platform::LockResult::acquired);
  std::uint32_t t = run.clock().now_ms();
  // Unlike a game that is already running, a guard that stays taken is a fatal end.
  EXPECT_EQ(engine().run(), kExitFatal);
  // The wait has to move the fake clock itself, as nothing else does here.
  EXPECT_GE(run.clock().now_ms() - t, 5000u);
  EXPECT_NE(run.output().find("start guard"), std::string::npos);
}

TEST_F(EngineTest, KvcfgAndInfoEndTheRunInAnyLetterCase) {
  struct Case {
    const char* arg;
    bool tool_present;
    int exit;
  };
  for (const Case c : {Case{"/KVCFG", true, kExitOk}, Case{"/kvcfg", false, kExitFatal}, Case{"/Info", false, kExitOk}}) {
    GameFolder f;
    if (c.tool_present) std::ofstream(f.path() / "tool") << "#!/bin/sh\n";
    EngineSettings s;
    s.settings_tool = "tool";
    EngineRun r(f.path(), f.lock_folder(), "kivra", s, {c.arg});
    EXPECT_EQ(r.engine->run(), c.exit) << c.arg;
    EXPECT_EQ(r.engine->failed_step(), startup_step_info(StartupStepId::handle_settings_tool_and_info).name);
    EXPECT_EQ(r.windows().open_windows(), 0u);
    if (c.tool_present) {
      ASSERT_EQ(r.process->started.size(), 1u);
      EXPECT_EQ(r.process->started[0].program, (f.path() / "tool").string());
      EXPECT_EQ(r.process->started[0].args, std::vector<std::string>{"/kvcfg"});
    } else if (c.arg[1] == 'I') {
      EXPECT_EQ(u8(r.boxes().shown().at(0).caption), "License Information");
    } else {
      EXPECT_NE(u8(r.boxes().shown().at(0).text).find("settings tool"), std::string::npos);
    }
  }
}

TEST_F(EngineTest, CompilerLinkNeedsLooseDataOrTheCompileCommand) {
  // No kvbin, no command: the licence notices and the end of start-up.
  test::TempFolder bare, locks;
  EngineRun r(bare.path(), locks.path().string());
  EXPECT_EQ(r.engine->run(), kExitFatal);
  EXPECT_EQ(r.engine->failed_step(), startup_step_info(StartupStepId::link_compiler).name);
  EXPECT_EQ(u8(r.boxes().shown().at(0).caption), "License Information");

  // The compile command runs first (as an argument vector) and may make kvbin.
  EngineSettings s;
  s.compile_command = "kvasm {folder}/src -o {folder}";
  EngineRun c(bare.path(), locks.path().string(), "kivra", s);
  std::vector<std::string> ran;
  c.engine->set_command_runner([&](const std::vector<std::string>& argv, const std::string&) {
    ran = argv;
    std::filesystem::create_directories(bare.path() / "kvbin");
    return 0;
  });
  ASSERT_TRUE(c.engine->enter());
  EXPECT_TRUE(c.engine->start_up()) << c.engine->failed_step();
  EXPECT_EQ(ran, (std::vector<std::string>{"kvasm", bare.path().string() + "/src", "-o", bare.path().string()}));
  EXPECT_EQ(c.engine->source().data_folder, bare.path());
  c.engine->shut_down();

  EngineRun failing(bare.path(), locks.path().string(), "kivra", s);
  failing.engine->set_command_runner([](const std::vector<std::string>&, const std::string&) { return 3; });
  EXPECT_EQ(failing.engine->run(), kExitFatal);
  EXPECT_NE(u8(failing.boxes().shown().at(0).text).find("exit status 3"), std::string::npos);

  // Without a runner of its own the command goes through the platform's process service.
  EngineRun platform_run(bare.path(), locks.path().string(), "kivra", s);
  platform_run.process->exit_status = 4;
  EXPECT_EQ(platform_run.engine->run(), kExitFatal);
  ASSERT_EQ(platform_run.process->started.size(), 1u);
  EXPECT_EQ(platform_run.process->started[0].program, "kvasm");
  EXPECT_EQ(platform_run.process->started[0].args,
            (std::vector<std::string>{bare.path().string() + "/src", "-o", bare.path().string()}));
  EXPECT_EQ(platform_run.process->started[0].working_folder, bare.path().string());
  EXPECT_EQ(platform_run.process->waited, std::vector<int>{1000});
  EXPECT_NE(u8(platform_run.boxes().shown().at(0).text).find("exit status 4"), std::string::npos);
}

TEST_F(EngineTest, RestartStartsTheProgramAgainWithTheSameArguments) {
  engine().frame_stage(FrameStageId::walk_tasks) = [&e = engine()] {
    e.restart_requested = true;
    return 1;
  };
  EXPECT_EQ(engine().run(), kExitOk);
  ASSERT_EQ(run.process->restarts.size(), 1u);
  EXPECT_EQ(run.process->restarts[0], std::vector<std::string>{"--headless"});
}

TEST_F(EngineTest, ScriptsSeeTheProgramAndGameArguments) {
  EngineRun r(folder.path(), folder.lock_folder(), "kivra", {}, {"one", "two"});
  ASSERT_TRUE(r.engine->enter());
  ASSERT_TRUE(r.engine->start_up());
  EXPECT_EQ(r.engine->source().command_line_table[0], (folder.path() / "kivra").string());
  EXPECT_EQ(r.engine->source().command_line_table[2], "two");
  EXPECT_EQ(r.engine->source().command_line_table[3], "");
  EXPECT_EQ(r.engine->screen_buffer.size(), 4u * 640 * 481 + 4);
  r.engine->shut_down();
}

TEST(ErrorDialogTest, ExitOnlyOutsideDebugModeAndEditOpensTheEditorAtTheLine) {
  test::TempFolder game;
  platform::RecordingProcess process;
  // Each dialog gets a lambda that reads this variable, so setting it to true below switches debug
  // mode on.
  bool debug = false;
  ErrorReport report{101300, true, "text", ScriptPosition{"scr\\main.txt", 42}};

  std::ostringstream sink;
  platform::HeadlessMessageBoxes quiet(&sink);
  MessageBoxErrorDialog plain(quiet, process, game.path(), "", [&] { return debug; });
  plain.show(report);
  ASSERT_EQ(quiet.shown().size(), 1u);
  // Outside debug mode the report offers exit alone, even though it names a script file and line.
  ASSERT_EQ(quiet.shown()[0].custom.size(), 1u);
  EXPECT_EQ(u8(quiet.shown()[0].custom[0].label), "終了(&X)");
  EXPECT_EQ(u8(quiet.shown()[0].caption), "KIVRA Debug Info.");

  debug = true;
  platform::HeadlessMessageBoxes answering(&sink);
  MessageBoxErrorDialog editing(answering, process, game.path(), "emeditor \"{path}\" /l {line}", [&] { return debug; });
  // Answers are used up in order: the first showing gets edit, the second exit. Without the exit
  // the dialog would have more to ask.
  answering.script_answer(kEditButton);
  answering.script_answer(kExitButton);
  editing.show(report);
  ASSERT_EQ(answering.shown().size(), 2u);  // the dialog stays open after "編集"
  EXPECT_EQ(answering.shown()[0].custom.size(), 2u);
  EXPECT_EQ(answering.shown()[0].default_button, 1);
  ASSERT_EQ(process.started.size(), 1u);
  EXPECT_EQ(process.started[0].program, "emeditor");
  // The script's backslash path becomes a native path below the game folder, and the line number
  // fills {line}.
  EXPECT_EQ(process.started[0].args,
            (std::vector<std::string>{(game.path() / "scr" / "main.txt").string(), "/l", "42"}));

  // No report file: no edit button even in debug mode.
  platform::HeadlessMessageBoxes nofile(&sink);
  MessageBoxErrorDialog d3(nofile, process, game.path(), "", [&] { return debug; });
  d3.show(ErrorReport{104110, true, "t", std::nullopt});
  // Without a position there is nothing to open, so debug mode makes no difference.
  EXPECT_EQ(nofile.shown()[0].custom.size(), 1u);
}

TEST(ErrorDialogTest, EditorCommandRefusesFilesOutsideTheGameFolderAndDefaultsToXdgOpen) {
  test::TempFolder game;
  // An empty vector means no command. Backslashes count as separators here, so this path climbs
  // out of the folder just as one with slashes would.
  EXPECT_TRUE(editor_command("vi {path}", game.path(), "..\\..\\etc\\passwd", 1).empty());
  EXPECT_TRUE(editor_command("vi {path}", game.path(), "/etc/passwd", 1).empty());
  EXPECT_EQ(editor_command("", game.path(), "a.txt", 3),
            (std::vector<std::string>{"xdg-open", (game.path() / "a.txt").string()}));
  // The space in the name does not split the argument, and ":9" stays attached to it.
  EXPECT_EQ(editor_command("code -g {path}:{line}", game.path(), "a b.txt", 9),
            (std::vector<std::string>{"code", "-g", (game.path() / "a b.txt").string() + ":9"}));
}

}  // namespace
}  // namespace kivra::engine

namespace kivra::engine {
namespace {

struct ThreadedEngineTest : EngineTest {
  ThreadedEngineTest() { engine().config().threaded_frames = true; }
};

TEST_F(ThreadedEngineTest, FramesRunOnTheFrameThreadAndEventsOnTheMainThreadUntilAFrameSaysStop) {
  const std::thread::id main = std::this_thread::get_id();
  std::set<std::thread::id> frame_threads, event_threads;
  int events = 0;
  // Plain members: the gate orders the two threads' use of them.
  engine().frame_stage(FrameStageId::walk_tasks) = [&] {
    frame_threads.insert(std::this_thread::get_id());
    if (engine().frame_counter == 2) run.windows().post_scripted_event(event(platform::EventType::focus_lost));
    return engine().frame_counter == 5 ? 1 : 0;
  };
  StandIn windows("windows", [&](ModuleBinder& b) {
    b.event([&](const platform::Event& e) {
      event_threads.insert(std::this_thread::get_id());
      events += e.type == platform::EventType::focus_lost;
    });
  });
  engine().add_module(windows);
  EXPECT_EQ(engine().run(), kExitOk) << run.output();
  EXPECT_EQ(engine().frame_counter, 5u);
  EXPECT_EQ(engine().frame_thread_state.load(), 9);
  ASSERT_EQ(frame_threads.size(), 1u);
  EXPECT_NE(*frame_threads.begin(), main);
  EXPECT_EQ(events, 1);
  EXPECT_EQ(event_threads, std::set<std::thread::id>{main});
  ASSERT_NE(engine().frame_gate(), nullptr);
  // One in each frame's pacing wait; frame 5 stopped in its walk, before its own.
  EXPECT_EQ(engine().frame_gate()->turns(), 4u);
}

TEST_F(ThreadedEngineTest, AStepFailingAfterTheFrameThreadStartedEndsItBeforeAnyFrame) {
  StandIn gpu("gpu", [](ModuleBinder& b) { b.startup(StartupStepId::start_gpu_renderer, [] { return false; }); });
  engine().add_module(gpu);
  EXPECT_EQ(engine().run(), kExitFatal);
  EXPECT_EQ(engine().failed_step(), startup_step_info(StartupStepId::start_gpu_renderer).name);
  EXPECT_EQ(engine().frame_counter, 0u);
  EXPECT_EQ(engine().frame_thread_state.load(), 9);
}

}  // namespace
}  // namespace kivra::engine
