if(TARGET kivra_decoders AND TARGET kivra_kcg_writer AND TARGET kivra_imaging)
  # The test picture makers (GIF and BMP writers, lossless WebP) are shared
  # with the decoder tests.
  kivra_bench(decoders_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/decoders_bench.cpp
    ${PROJECT_SOURCE_DIR}/tests/decoders/test_images.cpp
    DEPS kivra_decoders kivra_kcg_writer kivra_imaging kivra_base PNG::PNG JPEG::JPEG PkgConfig::WEBP)
  target_compile_definitions(decoders_bench PRIVATE KIVRA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  target_compile_options(decoders_bench PRIVATE -Wno-missing-field-initializers)
endif()
