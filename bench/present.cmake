kivra_bench(present_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/present_bench.cpp DEPS kivra_present kivra_platform)
