kivra_bench(blend_rows_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/blend_rows_bench.cpp DEPS kivra_blend)
kivra_bench(compose_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/compose_bench.cpp DEPS kivra_compositor)
