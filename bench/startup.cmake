# Start-up to the first presented frame: runs of the built kivra (and the demo
# prepared with this build's tools) beside the engine started in-process.
if(TARGET kivra_fixture)
  kivra_bench(startup_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/startup_bench.cpp
    DEPS kivra_game kivra_platform_sdl kivra_fixture)
  target_compile_definitions(startup_bench PRIVATE
    KIVRA_SOURCE_DIR="${PROJECT_SOURCE_DIR}" KIVRA_BINARY_DIR="${PROJECT_BINARY_DIR}")
  # scripts/run-demo --prepare takes these from the build folder.
  add_dependencies(startup_bench ${KIVRA_INSTALLED_TARGETS})
endif()
