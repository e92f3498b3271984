kivra_fuzzer(engine_inputs_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_inputs_fuzz.cpp DEPS kivra_engine)
kivra_fuzzer(window_inputs_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_inputs_fuzz.cpp DEPS kivra_menus kivra_window)
