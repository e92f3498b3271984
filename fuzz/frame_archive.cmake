# Frame archives: the table checks and the frame decoder; seeds in
# corpus/frame_archive_fuzz/ were made by kvframes.
if(TARGET kivra_frame_archive)
  kivra_fuzzer(frame_archive_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/frame_archive_fuzz.cpp
    DEPS kivra_frame_archive)
endif()
