# Movies: the Theora reader and the window movies' FFmpeg open path over
# arbitrary bytes; seeds in corpus/movie_theora_fuzz/ and
# corpus/movie_ffmpeg_fuzz/ are small movies made by tools/movie_fixtures.
if(TARGET kivra_movie)
  kivra_fuzzer(movie_theora_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/movie_theora_fuzz.cpp DEPS kivra_movie)
  kivra_fuzzer(movie_ffmpeg_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/movie_ffmpeg_fuzz.cpp DEPS kivra_movie)
endif()
