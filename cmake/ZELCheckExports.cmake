# Compares the symbols that a shared library exports (its dynamic symbol
# table, defined symbols only, demangled) with a checked-in list, and fails
# naming every symbol missing from the library and every one not on the list.
# With UPDATE=ON it rewrites the list from the library instead.
#
#   cmake -DNM=nm -DLIBRARY=libX.so -DLIST=X.exports [-DUPDATE=ON] -P ZELCheckExports.cmake

foreach(var IN ITEMS NM LIBRARY LIST)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "ZELCheckExports.cmake needs -D${var}=...")
  endif()
endforeach()

execute_process(COMMAND ${NM} -D --defined-only -C ${LIBRARY}
  OUTPUT_VARIABLE table ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} could not read ${LIBRARY}: ${errors}")
endif()

# "address type name": the name is all that follows the type letter.
# AddressSanitizer adds an __odr_asan.<global> indicator beside each exported
# variable; those belong to the sanitizer, not to the interface. Unique
# objects (type u) are the inline static data members of the headers, which
# every user defines for itself and an unoptimised build emits where an
# optimised one folds them away; they are no part of the list either.
string(REPLACE "\n" ";" lines "${table}")
set(exported)
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-fA-F]+ ([A-Za-z]) (.+)$")
    set(type "${CMAKE_MATCH_1}")
    set(symbol "${CMAKE_MATCH_2}")
    if(NOT symbol MATCHES "^__odr_asan" AND NOT type STREQUAL "u")
      list(APPEND exported "${symbol}")
    endif()
  endif()
endforeach()
# Constructors and destructors appear once per variant under one demangled name.
list(REMOVE_DUPLICATES exported)
list(SORT exported)

if(UPDATE)
  get_filename_component(library_name ${LIBRARY} NAME)
  string(REGEX REPLACE "\\.so\\..*$" ".so" library_name "${library_name}")
  set(text "# The symbols that ${library_name} exports, demangled, one a line, sorted.\n")
  string(APPEND text "# Compared with the library by the test ExportedSymbols; change it only with\n")
  string(APPEND text "# the interface, by running the target ZELUpdateExportList (see README.md).\n")
  foreach(symbol IN LISTS exported)
    string(APPEND text "${symbol}\n")
  endforeach()
  file(WRITE ${LIST} "${text}")
  list(LENGTH exported count)
  message(STATUS "Wrote ${count} symbols to ${LIST}")
  return()
endif()

file(STRINGS ${LIST} listed REGEX "^[^#]")
set(missing ${listed})
list(REMOVE_ITEM missing ${exported})
set(unexpected ${exported})
list(REMOVE_ITEM unexpected ${listed})

set(report "")
foreach(symbol IN LISTS missing)
  string(APPEND report "  missing:    ${symbol}\n")
endforeach()
foreach(symbol IN LISTS unexpected)
  string(APPEND report "  unexpected: ${symbol}\n")
endforeach()
if(NOT report STREQUAL "")
  message(FATAL_ERROR "The exports of ${LIBRARY} differ from ${LIST}:\n${report}"
    "If the change is meant, run the target ZELUpdateExportList and commit the list.")
endif()
list(LENGTH exported count)
message(STATUS "${count} exported symbols, as listed")
