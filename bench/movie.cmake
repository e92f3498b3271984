if(TARGET kivra_movie AND TARGET kivra_movie_fixtures)
  kivra_bench(movie_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/movie_bench.cpp DEPS kivra_movie kivra_movie_fixtures)
endif()
# Picture against sound over a minute of a window movie on the fake clock.
if(TARGET kivra_movie AND TARGET kivra_movie_fixtures AND TARGET kivra_sound)
  kivra_bench(window_movie_drift_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_movie_drift_bench.cpp
    DEPS kivra_movie kivra_movie_fixtures kivra_sound)
endif()
