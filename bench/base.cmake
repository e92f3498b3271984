kivra_bench(hash_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/hash_bench.cpp DEPS kivra_base)
