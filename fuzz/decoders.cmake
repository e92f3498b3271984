# One libFuzzer target per image decoder; seeds in corpus/<target>/.
if(TARGET kivra_decoders)
  foreach(format bmp gif png jpeg webp kcg)
    kivra_fuzzer(${format}_decoder_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/${format}_decoder_fuzz.cpp
      DEPS kivra_decoders)
  endforeach()
endif()
