if(TARGET kivra_vm AND TARGET kivra_kbn_writers)
  kivra_bench(vm_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/vm_bench.cpp DEPS kivra_vm kivra_kbn_writers)
endif()
