if(TARGET kivra_file_commands)
  kivra_fuzzer(file_step_paths_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/file_step_paths_fuzz.cpp
    DEPS kivra_file_commands)
endif()
