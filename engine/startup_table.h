#pragma once
// The start-up sequence, the shutdown steps and the frame stages as one
// readable table each: their order, what each does, and who carries it out.
// A step is bound by the module whose name is its owner, or has nothing to
// do on this platform (the reason is given), or waits for a subsystem not
// built yet (its owner, with no module of that name listed).
#include <cstddef>
#include <span>

#include "base/module.h"

namespace kivra::engine {

struct StartupStepInfo {
  StartupStepId id;
  int number;                // its place in the sequence, 1 to 39; parts of one step share it
  const char* name;          // what the step does
  const char* owner;         // the subsystem that carries it out
  const char* nothing_here;  // set: nothing to do on this platform, and why
};

struct ShutdownStepInfo {
  ShutdownStepId id;
  const char* name;
  const char* owner;
  const char* nothing_here;
};

struct FrameStageInfo {
  FrameStageId id;
  const char* name;
  const char* owner;
};

std::span<const StartupStepInfo> startup_table();
std::span<const ShutdownStepInfo> shutdown_table();
std::span<const FrameStageInfo> frame_stage_table();

const StartupStepInfo& startup_step_info(StartupStepId id);
const ShutdownStepInfo& shutdown_step_info(ShutdownStepId id);
const FrameStageInfo& frame_stage_info(FrameStageId id);

// The owner the engine shell itself stands for.
inline constexpr const char* kShellOwner = "shell";

}  // namespace kivra::engine
