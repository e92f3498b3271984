if(TARGET kivra_decoders AND TARGET kivra_kcg_writer)
  kivra_bench(decoders_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/decoders_bench.cpp
    DEPS kivra_decoders kivra_kcg_writer PNG::PNG JPEG::JPEG)
endif()
