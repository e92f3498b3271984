kivra_fuzzer(registry_store_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/registry_store_fuzz.cpp DEPS kivra_system)
