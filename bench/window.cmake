# Input and window costs: the input stage per frame, the input latency in
# frames, and the processor time a still scene and the demo take in a real
# window on a private X server.
if(TARGET kivra_window AND TARGET kivra_fixture)
  kivra_bench(window_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_bench.cpp ${PROJECT_SOURCE_DIR}/tests/platform/xvfb.cpp
    DEPS kivra_game kivra_platform_sdl kivra_fixture kivra_window)
  target_compile_definitions(window_bench PRIVATE KIVRA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()
