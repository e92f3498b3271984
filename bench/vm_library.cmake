if(TARGET kivra_vm_library AND TARGET kivra_kvasm)
  kivra_bench(vm_library_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/vm_library_bench.cpp
    DEPS kivra_vm_library kivra_kvasm kivra_compiled)
endif()
