kivra_bench(assembler_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/assembler_bench.cpp DEPS kivra_kvasm)
