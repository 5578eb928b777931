# Installation: both libraries, the public headers under one include folder,
# the resources in the data folder, a relocatable CMake package
# (find_package(ZELCamAnimationThumbnail CONFIG) gives ZEL::CamAnimationThumbnail
# and ZEL::Platform) and pkg-config files; and the Debian packages made from
# them (cmake/ZELDebianPackages.cmake). Layout in cmake/ZELLayout.cmake.
#
# Three install components, one a Debian package: "platform" (the platform
# library), "runtime" (the product library and the resources) and "dev"
# (headers, development links or static libraries, the CMake package and the
# pkg-config files); and the licence, in the documentation folder.
include(CMakePackageConfigHelpers)
include(cmake/ZELExternalLibraries.cmake)

foreach(library IN ITEMS ZELPlatform ZELCamAnimationThumbnail)
  if(library STREQUAL "ZELPlatform")
    set(component platform)
  else()
    set(component runtime)
  endif()
  install(TARGETS ${library}
    EXPORT ZELCamAnimationThumbnailTargets
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${component}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ${component} NAMELINK_COMPONENT dev
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
endforeach()
# A Debian package says its licence in its copyright file instead.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/ZELCamAnimationThumbnail COMPONENT licence)

# The product's public headers; the generator's key builder and viewer
# lookup stay inside the library.
foreach(header IN ITEMS
    generator/ZELCamAnimationThumbnailGenerator.h
    widget/ZELCamAnimationThumbnailSnapshot.h
    export/ZELCamAnimationThumbnailExport.h
    module/ZELCamAnimationThumbnailModule.h)
  get_filename_component(folder ${header} DIRECTORY)
  install(FILES ${PROJECT_SOURCE_DIR}/${header}
    DESTINATION ${ZEL_INSTALL_INCLUDEDIR}/${folder} COMPONENT dev)
endforeach()

# The platform's headers, one folder per framework, all public but these:
# they declare what only the platform's own sources use (not exported from
# the library), and stay beside their sources. The test
# ZELCamAnimationThumbnail.InstalledHeadersWork proves that every installed
# header compiles alone and that what it declares links.
set(zel_private_platform_headers
  Command/ZELSubscriptionTable.h
  Image/ZELImageBand.h
  Image/ZELImageBandTable.h
  Image/ZELImageBandedPNG.h
  Image/ZELImageBigEndian.h
  Image/ZELImageChunk.h
  Image/ZELImagePNGHeader.h
  System/ZELSanitizers.h
  Vid/ZELVidDescribe.h
  Vid/ZELVidFontFallback.h
  Vid/ZELVidFontSet.h
  Vid/ZELVidLabelInk.h
  Vid/ZELVidPaint.h
  Vid/ZELVidScaledTexture.h
  Vid/ZELVidSharedTexture.h
  Vid/ZELVidTextureCache.h
  Vis/ZELVisMeshClassifier.h)
set(zel_exclusions)
foreach(header IN LISTS zel_private_platform_headers)
  list(APPEND zel_exclusions PATTERN ${header} EXCLUDE)
endforeach()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/platform/ DESTINATION ${ZEL_INSTALL_INCLUDEDIR}
  COMPONENT dev FILES_MATCHING PATTERN "*.h" ${zel_exclusions})

install(DIRECTORY ${ZEL_RESOURCE_DIR}/ DESTINATION ${ZEL_INSTALL_RESOURCEDIR}
  COMPONENT runtime PATTERN "README.md" EXCLUDE)

# The CMake package. A static platform needs its outside libraries found
# again in the user's project before its targets are read.
zelcat_find_external_libraries_text("${ZEL_EXTERNAL_LIBRARIES}" ZEL_FIND_DEPENDENCIES)
install(EXPORT ZELCamAnimationThumbnailTargets
  NAMESPACE ZEL::
  DESTINATION ${ZEL_INSTALL_CMAKEDIR} COMPONENT dev)
configure_package_config_file(
  ${PROJECT_SOURCE_DIR}/cmake/ZELCamAnimationThumbnailConfig.cmake.in
  ${PROJECT_BINARY_DIR}/ZELCamAnimationThumbnailConfig.cmake
  INSTALL_DESTINATION ${ZEL_INSTALL_CMAKEDIR})
write_basic_package_version_file(
  ${PROJECT_BINARY_DIR}/ZELCamAnimationThumbnailConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/ZELCamAnimationThumbnailConfig.cmake
  ${PROJECT_BINARY_DIR}/ZELCamAnimationThumbnailConfigVersion.cmake
  DESTINATION ${ZEL_INSTALL_CMAKEDIR} COMPONENT dev)

# pkg-config files that find the prefix from their own folder, so the
# installation can move. A static platform names the libraries it needs, so
# that plain "pkg-config --libs" links.
file(RELATIVE_PATH ZEL_PREFIX_FROM_PKGCONFIG
  /prefix/${ZEL_INSTALL_PKGCONFIGDIR} /prefix)
string(REGEX REPLACE "/$" "" ZEL_PREFIX_FROM_PKGCONFIG "${ZEL_PREFIX_FROM_PKGCONFIG}")
zelcat_pkg_config_external_libraries("${ZEL_EXTERNAL_LIBRARIES}"
  ZEL_PC_PLATFORM_REQUIRES ZEL_PC_PLATFORM_LIBS)
foreach(pc IN ITEMS ZELPlatform ZELCamAnimationThumbnail)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/${pc}.pc.in ${PROJECT_BINARY_DIR}/${pc}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/${pc}.pc DESTINATION ${ZEL_INSTALL_PKGCONFIGDIR}
    COMPONENT dev)
endforeach()

# Packages are made of the project on its own; a parent project's packages
# are its own business.
if(PROJECT_IS_TOP_LEVEL)
  include(cmake/ZELDebianPackages.cmake)
endif()
