if(TARGET kivra_vm_system)
  kivra_fuzzer(vm_system_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/vm_system_fuzz.cpp DEPS kivra_vm_system)
endif()
