kivra_bench(text_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_bench.cpp DEPS kivra_effects kivra_system_fonts)
