if(TARGET kivra_save)
  kivra_bench(save_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/save_bench.cpp DEPS kivra_save)
endif()
