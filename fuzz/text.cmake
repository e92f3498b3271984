kivra_fuzzer(text_draw_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_draw_fuzz.cpp DEPS kivra_effects)
