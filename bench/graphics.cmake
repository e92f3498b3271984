kivra_bench(blend_rows_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/blend_rows_bench.cpp DEPS kivra_blend)
kivra_bench(compose_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/compose_bench.cpp DEPS kivra_compositor)
# Our alpha blend against pixman's OVER (benchmarks only).
pkg_check_modules(KIVRA_PIXMAN IMPORTED_TARGET pixman-1)
if(KIVRA_PIXMAN_FOUND)
  kivra_bench(blend_pixman_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/blend_pixman_bench.cpp
    DEPS kivra_blend PkgConfig::KIVRA_PIXMAN)
endif()
