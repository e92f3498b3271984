kivra_fuzzer(effects_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/effects_fuzz.cpp DEPS kivra_effect_operations)
