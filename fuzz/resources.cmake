kivra_fuzzer(pack_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/pack_fuzz.cpp DEPS kivra_resources)
kivra_fuzzer(game_name_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_name_fuzz.cpp DEPS kivra_resources)
