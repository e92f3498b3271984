kivra_bench(compiled_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/compiled_bench.cpp
  DEPS kivra_kbn_writers kivra_compiled kivra_base)
