# Fails when a shared library holds code of its own that runs when it is
# loaded: a C++ object with dynamic initialisation gives a function named
# _GLOBAL__sub_I_<file> in the library's symbol table (GCC and Clang alike).
#
#   cmake -DNM=nm -DLIBRARY=libX.so -P ZELCheckNoStaticInitializers.cmake

execute_process(COMMAND ${NM} ${LIBRARY}
  OUTPUT_VARIABLE table ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR table STREQUAL "")
  message(FATAL_ERROR "${NM} could not read the symbol table of ${LIBRARY}: ${errors}")
endif()

string(REGEX MATCHALL "_GLOBAL__sub_I_[^\n]*" initializers "${table}")
if(initializers)
  list(JOIN initializers "\n  " shown)
  message(FATAL_ERROR "${LIBRARY} runs code at load:\n  ${shown}")
endif()
message(STATUS "${LIBRARY} runs none of its own code at load")
