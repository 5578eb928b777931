# Where things go, in the installation and in the build tree alike. The build
# tree mirrors the installation's layout (libraries, data folder), so the
# shared platform finds its resources beside its own library in both, and
# nothing compiles a source or install path in. A static platform has no file
# of its own to start from: it compiles in the installation's data folder and
# the build tree's, and takes the first that exists (see ZELResourceLocator).
# Everything stays inside this project's own build folder, also when it is
# built as a subproject.
#
#   <prefix>/<libdir>/libZELPlatform.so.2, libZELCamAnimationThumbnail.so.1
#   <prefix>/include/ZELCamAnimationThumbnail/{System,...,Cam,generator,widget,module}/
#   <prefix>/share/ZELCamAnimationThumbnail/        resources
#   <prefix>/share/doc/ZELCamAnimationThumbnail/    LICENSE
#   <prefix>/<libdir>/cmake/ZELCamAnimationThumbnail/  CMake package
#   <prefix>/<libdir>/pkgconfig/                    pkg-config files
#
# <libdir> is lib/<triplet> on a multiarch system (top-level CMakeLists.txt),
# else lib.

foreach(dir IN ITEMS CMAKE_INSTALL_BINDIR CMAKE_INSTALL_LIBDIR CMAKE_INSTALL_INCLUDEDIR
                    CMAKE_INSTALL_DATADIR)
  if(IS_ABSOLUTE "${${dir}}")
    message(FATAL_ERROR "${dir} must be relative to the prefix: the installation is relocatable")
  endif()
endforeach()

set(ZEL_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/ZELCamAnimationThumbnail)
set(ZEL_INSTALL_RESOURCEDIR ${CMAKE_INSTALL_DATADIR}/ZELCamAnimationThumbnail)
set(ZEL_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/ZELCamAnimationThumbnail)
set(ZEL_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# Shared libraries live in the library folder, except on Windows, where a
# DLL sits with the programs.
if(WIN32)
  set(zel_library_dir ${CMAKE_INSTALL_BINDIR})
else()
  set(zel_library_dir ${CMAKE_INSTALL_LIBDIR})
endif()

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/${CMAKE_INSTALL_BINDIR})
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/${CMAKE_INSTALL_LIBDIR})
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/${CMAKE_INSTALL_LIBDIR})

# The resource folder seen from the folder of the platform library; the
# shared platform compiles only this relative path in.
file(RELATIVE_PATH ZEL_RESOURCES_FROM_LIBRARY
  ${PROJECT_BINARY_DIR}/${zel_library_dir} ${PROJECT_BINARY_DIR}/${ZEL_INSTALL_RESOURCEDIR})
# The folders a static platform looks in: the installation's, then the
# build tree's.
set(ZEL_STATIC_RESOURCE_DIRS
  ${CMAKE_INSTALL_PREFIX}/${ZEL_INSTALL_RESOURCEDIR} ${PROJECT_BINARY_DIR}/${ZEL_INSTALL_RESOURCEDIR})

# zelcat_link_build_tree_resources(folder): the build tree's data folder points
# at the source tree's resources, so that edits show without a rebuild.
function(zelcat_link_build_tree_resources folder)
  set(link ${PROJECT_BINARY_DIR}/${ZEL_INSTALL_RESOURCEDIR})
  get_filename_component(parent ${link} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${folder} ${link} RESULT result SYMBOLIC)
  if(NOT result EQUAL 0)
    file(COPY ${folder}/ DESTINATION ${link})
  endif()
endfunction()

# zelcat_set_library_properties(target exportName version): version, SONAME
# (the version's major number), the name in the installed package
# (ZEL::<exportName>) and a run path that finds the other library of the
# project beside it once installed.
function(zelcat_set_library_properties target exportName version)
  string(REGEX MATCH "^[0-9]+" major ${version})
  set_target_properties(${target} PROPERTIES
    VERSION ${version}
    SOVERSION ${major}
    EXPORT_NAME ${exportName}
    INSTALL_RPATH "$ORIGIN")
endfunction()

# zelcat_export_by_list(target versionScript): a shared library on an ELF
# system exports only what its linker version script names, whatever
# visibility the compiler gave (instantiations of standard templates over
# exported classes among them); it is linked again when the script changes.
function(zelcat_export_by_list target versionScript)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "SHARED_LIBRARY" AND NOT WIN32 AND NOT APPLE)
    target_link_options(${target} PRIVATE "LINKER:--version-script=${versionScript}")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${versionScript})
  endif()
endfunction()
