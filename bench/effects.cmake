kivra_bench(effects_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/effects_bench.cpp DEPS kivra_effect_operations)
