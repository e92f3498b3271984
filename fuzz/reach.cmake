# Targets that reach readers the per-format targets do not: the text file
# reader commands in a running script, kvdis over arbitrary compiled files,
# a pack appended to a program (a non-zero base), a game folder of packs and
# update packs, and every decoder without a cap on declared sizes (run under
# a memory cap). Seeds in corpus/<target>/ are written by reach_fuzz_seeds,
# which also writes those of cp932_fuzz, game_name_fuzz, layer_tree_fuzz
# and vm_fast_handlers_fuzz (run it with the corpus folder).
if(TARGET kivra_vm_system)
  kivra_fuzzer(text_readers_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_readers_fuzz.cpp
    DEPS kivra_vm_system kivra_kbn_writers)
endif()
kivra_fuzzer(kvdis_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/kvdis_fuzz.cpp DEPS kivra_kvasm)
kivra_fuzzer(embedded_pack_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/embedded_pack_fuzz.cpp
  DEPS kivra_engine kivra_resources)
kivra_fuzzer(update_packs_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/update_packs_fuzz.cpp DEPS kivra_resources)
if(TARGET kivra_decoders)
  kivra_fuzzer(decoders_large_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/decoders_large_fuzz.cpp
    DEPS kivra_decoders)
endif()
if(TARGET kivra_decoders AND TARGET kivra_writers AND TARGET kivra_kcg_writer)
  kivra_executable(reach_fuzz_seeds SOURCES ${CMAKE_CURRENT_LIST_DIR}/reach_fuzz_seeds.cpp
    DEPS kivra_kvasm kivra_engine kivra_pack_writer kivra_writers kivra_kcg_writer kivra_base)
endif()
