if(TARGET kivra_movie AND TARGET kivra_movie_fixtures)
  kivra_bench(movie_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/movie_bench.cpp DEPS kivra_movie kivra_movie_fixtures)
endif()
