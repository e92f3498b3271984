if(TARGET kivra_vm)
  kivra_fuzzer(vm_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/vm_fuzz.cpp DEPS kivra_vm)
endif()
if(TARGET kivra_vm AND TARGET kivra_kbn_writers)
  kivra_fuzzer(vm_fast_handlers_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/vm_fast_handlers_fuzz.cpp
    DEPS kivra_vm kivra_kbn_writers)
endif()
