kivra_fuzzer(platform_paths_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/platform_paths_fuzz.cpp DEPS kivra_platform)
