# The demo novel played through headless on the simulated clock: processor
# time and peak memory of the engine (it runs the built tools and program).
if(TARGET kivra AND TARGET kvasm AND TARGET kvpack AND TARGET kvsounds AND TARGET kvmovie)
  kivra_bench(demo_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/demo_bench.cpp)
  add_dependencies(demo_bench kivra kvasm kvpack kvsounds kvmovie)
  target_compile_definitions(demo_bench PRIVATE KIVRA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                                 KIVRA_BINARY_DIR="${PROJECT_BINARY_DIR}")
endif()
