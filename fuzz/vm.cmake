if(TARGET kivra_vm)
  kivra_fuzzer(vm_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/vm_fuzz.cpp DEPS kivra_vm)
endif()
