#pragma once
// The one place where subsystems are bound into an Engine: each replaces its
// start-up stand-in (Engine::replace_startup_step), fills its frame stages
// (Engine::frame_stages) and adds its shutdown steps. The program calls this
// before Engine::run(); a test that wants the whole engine calls it too.
namespace kivra::engine {

class Engine;

void install_subsystems(Engine& engine);

}  // namespace kivra::engine
