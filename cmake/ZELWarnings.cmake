# One warnings and sanitizer setting shared by every target of the project.
add_library(zel_warnings INTERFACE)
target_compile_options(zel_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
  -Wnon-virtual-dtor -Woverloaded-virtual -Wcast-align
  -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough)
# GCC 12 at -O3 takes "x" + std::string for an overlapping copy (a known false
# -Wrestrict), which would stop Release builds.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(zel_warnings INTERFACE -Wno-restrict)
endif()
if(ZEL_WARNINGS_AS_ERRORS)
  target_compile_options(zel_warnings INTERFACE -Werror)
endif()

# The sanitizer flags, compile and link alike; also handed to programs built
# outside the project against it (the consumer test).
set(ZEL_SANITIZE_FLAGS "")
if(ZEL_SANITIZE)
  set(ZEL_SANITIZE_FLAGS
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
endif()
if(ZEL_SANITIZE_THREAD)
  if(ZEL_SANITIZE)
    message(FATAL_ERROR "ThreadSanitizer cannot be combined with AddressSanitizer")
  endif()
  set(ZEL_SANITIZE_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
endif()
# Fuzzing: every target gets libFuzzer's coverage instrumentation; only the
# fuzz targets link its driver (tests/fuzz).
if(ZEL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "ZEL_FUZZ needs clang, whose libFuzzer drives the fuzz targets")
  endif()
  list(APPEND ZEL_SANITIZE_FLAGS -fsanitize=fuzzer-no-link)
endif()
add_library(zel_sanitize INTERFACE)
target_compile_options(zel_sanitize INTERFACE ${ZEL_SANITIZE_FLAGS})
target_link_options(zel_sanitize INTERFACE ${ZEL_SANITIZE_FLAGS})

# zel_apply_defaults(target): the project's warnings and sanitizer flags,
# for building only: they never reach the installed package.
function(zel_apply_defaults target)
  target_link_libraries(${target} PRIVATE $<BUILD_INTERFACE:zel_warnings> $<BUILD_INTERFACE:zel_sanitize>)
endfunction()
