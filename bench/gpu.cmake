kivra_bench(gpu_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/gpu_bench.cpp DEPS kivra_gpu kivra_compositor)
