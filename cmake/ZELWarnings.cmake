# The warnings, sanitizer and hardening settings shared by every target of the project.
add_library(zelcat_warnings INTERFACE)
target_compile_options(zelcat_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
  -Wnon-virtual-dtor -Woverloaded-virtual -Wcast-align
  -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough)
# GCC 12 at -O3 takes "x" + std::string for an overlapping copy (a known false
# -Wrestrict), which would stop Release builds.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(zelcat_warnings INTERFACE -Wno-restrict)
endif()
if(ZEL_WARNINGS_AS_ERRORS)
  target_compile_options(zelcat_warnings INTERFACE -Werror)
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
add_library(zelcat_sanitize INTERFACE)
target_compile_options(zelcat_sanitize INTERFACE ${ZEL_SANITIZE_FLAGS})
target_link_options(zelcat_sanitize INTERFACE ${ZEL_SANITIZE_FLAGS})

# The distribution's hardening of the two libraries, as Debian builds its
# own: the C library's fortified functions (which need an optimised build),
# a stack protector, and full RELRO with every symbol bound at load
# (bind-now), so that the relocated tables are read-only. The sanitizers
# replace the fortified functions with their own checks and take the
# hardening's place. The libraries' sources and link take it through
# zelcat_harden.
add_library(zelcat_hardening INTERFACE)
if(ZEL_SANITIZE_FLAGS STREQUAL "" AND NOT WIN32 AND NOT APPLE)
  target_compile_options(zelcat_hardening INTERFACE -fstack-protector-strong
    $<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2>)
  target_link_options(zelcat_hardening INTERFACE LINKER:-z,relro LINKER:-z,now)
endif()

# zelcat_apply_defaults(target): the project's warnings and sanitizer flags,
# for building only: they never reach the installed package.
function(zelcat_apply_defaults target)
  target_link_libraries(${target} PRIVATE $<BUILD_INTERFACE:zelcat_warnings> $<BUILD_INTERFACE:zelcat_sanitize>)
endfunction()

# zelcat_harden(target): the hardening, for a library or the object files
# it is made of.
function(zelcat_harden target)
  target_link_libraries(${target} PRIVATE $<BUILD_INTERFACE:zelcat_hardening>)
endfunction()
