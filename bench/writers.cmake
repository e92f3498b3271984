if(TARGET kivra_writers AND TARGET kivra_file_commands)
  kivra_bench(writers_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/writers_bench.cpp
    DEPS kivra_writers kivra_file_commands PNG::PNG)
endif()
