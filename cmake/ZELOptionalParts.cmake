# The parts beside the two libraries need packages that the libraries do not:
# GoogleTest for the tests, Google Benchmark for the benchmarks, CLI11,
# SDL2 and nettle for the host program. A part whose package is missing is
# turned off for this configuration, with a message, instead of failing; the
# cached option keeps what was asked, so installing the package and
# configuring again brings the part back.

# zelcat_turn_off_without(option what package...): finds each package; when one
# is missing, turns `option` off in this scope and below and says why.
macro(zelcat_turn_off_without option what)
  if(${option})
    foreach(zel_package IN ITEMS ${ARGN})
      find_package(${zel_package} CONFIG QUIET)
      if(NOT ${zel_package}_FOUND)
        find_package(${zel_package} QUIET)
      endif()
      if(NOT ${zel_package}_FOUND)
        message(STATUS "${what} not built: ${zel_package} was not found (${option} is off)")
        set(${option} OFF)
        break()
      endif()
    endforeach()
  endif()
endmacro()

zelcat_turn_off_without(ZEL_BUILD_TESTS "The tests are" GTest)
zelcat_turn_off_without(ZEL_BUILD_BENCHMARKS "The benchmarks are" benchmark)
zelcat_turn_off_without(ZEL_BUILD_HOST "The host program is" CLI11 SDL2)
# nettle has a pkg-config file only.
if(ZEL_BUILD_HOST)
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(NETTLE QUIET IMPORTED_TARGET nettle)
  endif()
  if(NOT NETTLE_FOUND)
    message(STATUS "The host program is not built: nettle was not found (ZEL_BUILD_HOST is off)")
    set(ZEL_BUILD_HOST OFF)
  endif()
endif()
