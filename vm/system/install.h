#pragma once
// Installing the system variables and the text file readers into a
// machine. The engine keeps the returned object alive as long as the Vm
// and hands its info() to input, windows, sound and the renderer, which
// fill the values scripts read; command handlers that need it are bound
// with it as their context.
// Text files load through a FileSource, bound by the engine to its loader
// (loose files or packs).
//
//   auto sys = system::install_system_variables(vm, &platform, context);
//   auto readers = system::install_text_readers(vm, [&](std::string_view name) { ... });
#include <memory>

#include "vm/system/engine_system_variables.h"
#include "vm/system/text_readers.h"

namespace kivra::vm::system {

// `platform` may be null (folders of the user and memory figures read empty).
std::unique_ptr<EngineSystemVariables> install_system_variables(Vm& vm, platform::Platform* platform,
                                                                SystemContext context);

}  // namespace kivra::vm::system
