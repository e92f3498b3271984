# Fuzz targets over every compiled-file reader. Seeds in corpus/<target>/
# are written by compiled_fuzz_seeds (run it with the corpus folder).
foreach(target messages commands file_list variables labels body system)
  kivra_fuzzer(compiled_${target}_fuzz
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/compiled_${target}_fuzz.cpp
    DEPS kivra_kbn_writers kivra_compiled kivra_base)
endforeach()
kivra_executable(compiled_fuzz_seeds
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/compiled_fuzz_seeds.cpp
  DEPS kivra_kbn_writers kivra_compiled kivra_base)
