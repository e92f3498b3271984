if(TARGET kivra_frame_archive AND TARGET kivra_frame_archive_writer AND TARGET kivra_imaging)
  kivra_bench(frame_archive_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/frame_archive_bench.cpp
    DEPS kivra_frame_archive kivra_frame_archive_writer kivra_imaging JPEG::JPEG)
endif()
