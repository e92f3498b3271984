# Shared compile settings and the helpers every folder uses:
#   kivra_library(NAME SOURCES ... [DEPS ...])   a static library rooted at the source tree
#   kivra_executable(NAME SOURCES ... [DEPS ...])
#   kivra_test(NAME SOURCES ... [DEPS ...])      a GoogleTest binary registered with ctest
#   kivra_bench(NAME SOURCES ... [DEPS ...])     a benchmark program run by `make bench`
#   kivra_fuzzer(NAME SOURCES ... [DEPS ...])    a libFuzzer target run by `make fuzz`

add_library(kivra_options INTERFACE)
target_include_directories(kivra_options INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_options(kivra_options INTERFACE -Wall -Wextra)
# GCC 12 warns of overlapping copies inside the standard library's own
# string concatenation once it is inlined in optimised builds (a known false
# report of that release); our own code never reaches it otherwise.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(kivra_options INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-Wno-restrict>)
endif()
if(KIVRA_WERROR)
  target_compile_options(kivra_options INTERFACE -Werror)
endif()
if(KIVRA_SANITIZE)
  target_compile_options(kivra_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(kivra_options INTERFACE -fsanitize=address,undefined)
endif()
if(KIVRA_FUZZ)
  target_compile_options(kivra_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined)
  target_link_options(kivra_options INTERFACE -fsanitize=address,undefined)
endif()
find_package(Threads REQUIRED)
target_link_libraries(kivra_options INTERFACE Threads::Threads)

function(kivra_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC kivra_options ${ARG_DEPS})
endfunction()

function(kivra_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE kivra_options ${ARG_DEPS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
endfunction()

function(kivra_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT KIVRA_TESTS)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE kivra_options ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    KIVRA_SOURCE_DIR="${PROJECT_SOURCE_DIR}" KIVRA_BINARY_DIR="${PROJECT_BINARY_DIR}")
  # One variable only: discovery splits a list here and would keep just the
  # first entry. The tests that open real windows under their own X server
  # choose SDL's drivers themselves.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "KIVRA_PLATFORM=headless")
endfunction()

function(kivra_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE kivra_options ${ARG_DEPS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
  set_property(GLOBAL APPEND PROPERTY KIVRA_BENCHES ${name})
endfunction()

function(kivra_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE kivra_options ${ARG_DEPS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz)
endfunction()
