kivra_bench(pack_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/pack_bench.cpp DEPS kivra_pack_writer kivra_resources)
kivra_bench(loader_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/loader_bench.cpp DEPS kivra_resources)
