kivra_fuzzer(layer_tree_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/layer_tree_fuzz.cpp DEPS kivra_compositor)
