# The assembler's text parser: any source either assembles or is refused
# with a file and line; whatever assembles prints back (kvdis) into a text
# that assembles to the same bytes. Seeds in corpus/assembler_fuzz/.
kivra_fuzzer(assembler_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/assembler_fuzz.cpp DEPS kivra_kvasm)
