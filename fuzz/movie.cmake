# Movies: the Theora reader over arbitrary bytes; seeds in
# corpus/movie_theora_fuzz/ are small movies made by tools/movie_fixtures.
if(TARGET kivra_movie)
  kivra_fuzzer(movie_theora_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/movie_theora_fuzz.cpp DEPS kivra_movie)
endif()
