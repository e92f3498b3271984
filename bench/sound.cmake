if(TARGET kivra_sound AND TARGET kivra_audio_fixtures)
  kivra_bench(sound_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/sound_bench.cpp
    DEPS kivra_sound kivra_audio_fixtures)
endif()
