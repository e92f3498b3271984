# Opening and reading sound files: WAV headers and conversion, Ogg Vorbis
# through vorbisfile; each target also decodes a section with loops.
# Seeds in corpus/<target>/ (written by scripts in the corpus folder).
if(TARGET kivra_sound)
  foreach(format wav ogg)
    kivra_fuzzer(sound_${format}_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/sound_${format}_fuzz.cpp DEPS kivra_sound)
  endforeach()
endif()
