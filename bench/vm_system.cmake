if(TARGET kivra_vm_system AND TARGET kivra_kbn_writers)
  kivra_bench(vm_system_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/vm_system_bench.cpp
    DEPS kivra_vm_system kivra_kbn_writers)
endif()
