# The outside libraries of a static platform, as its users find them again:
# in the CMake package (find_dependency) and in pkg-config (Requires, Libs).
# A shared platform hides them, and both texts stay empty.
#
# Each library is an imported target named <Package>::<Target>, found with
# find_package(<Package>) (PNG::PNG, ZLIB::ZLIB, Freetype::Freetype,
# Threads::Threads, ...), or PkgConfig::<PREFIX>, a pkg-config module of the
# lower-case name (PkgConfig::LIBDEFLATE is libdeflate); or a plain library
# name (dl).

# pkg-config module names of the CMake packages whose name differs.
set(zel_pkg_config_module_PNG libpng)
set(zel_pkg_config_module_ZLIB zlib)
set(zel_pkg_config_module_Freetype freetype2)
set(zel_pkg_config_module_Fontconfig fontconfig)

# zelcat_find_external_libraries_text(libraries out): the CMake lines that find them.
function(zelcat_find_external_libraries_text libraries out)
  set(text "")
  foreach(library IN LISTS libraries)
    if(library MATCHES "^PkgConfig::(.+)$")
      string(TOLOWER ${CMAKE_MATCH_1} module)
      string(APPEND text "find_dependency(PkgConfig)\n"
        "pkg_check_modules(${CMAKE_MATCH_1} REQUIRED IMPORTED_TARGET ${module})\n")
    elseif(library MATCHES "^([^:]+)::")
      string(APPEND text "find_dependency(${CMAKE_MATCH_1})\n")
    endif()
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# zelcat_pkg_config_external_libraries(libraries requiresOut libsOut)
function(zelcat_pkg_config_external_libraries libraries requiresOut libsOut)
  set(requires)
  set(libs)
  foreach(library IN LISTS libraries)
    if(library STREQUAL "Threads::Threads")
      list(APPEND libs -pthread)
    elseif(library MATCHES "^PkgConfig::(.+)$")
      string(TOLOWER ${CMAKE_MATCH_1} module)
      list(APPEND requires ${module})
    elseif(library MATCHES "^([^:]+)::")
      set(package ${CMAKE_MATCH_1})
      if(DEFINED zel_pkg_config_module_${package})
        list(APPEND requires ${zel_pkg_config_module_${package}})
      else()
        string(TOLOWER ${package} module)
        list(APPEND requires ${module})
      endif()
    else()
      list(APPEND libs -l${library})
    endif()
  endforeach()
  list(JOIN requires " " requires)
  list(JOIN libs " " libs)
  set(${requiresOut} "${requires}" PARENT_SCOPE)
  set(${libsOut} "${libs}" PARENT_SCOPE)
endfunction()
