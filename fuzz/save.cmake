# The save parser: images, records and their decoders on any bytes. Seeds
# in corpus/save_fuzz/ are save files the engine's own writer made.
if(TARGET kivra_save)
  kivra_fuzzer(save_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/save_fuzz.cpp DEPS kivra_save)
endif()
