kivra_fuzzer(cp932_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/cp932_fuzz.cpp DEPS kivra_base)
