if(TARGET kivra_vm_library)
  kivra_fuzzer(vm_library_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/vm_library_fuzz.cpp DEPS kivra_vm_library)
endif()
