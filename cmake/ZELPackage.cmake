# Installation: both libraries, the public headers under one include folder,
# the resources in the data folder, a relocatable CMake package
# (find_package(ZELCamAnimationThumbnail CONFIG) gives ZEL::CamAnimationThumbnail
# and ZEL::Platform) and pkg-config files. Layout in cmake/ZELLayout.cmake.
include(CMakePackageConfigHelpers)

install(TARGETS ZELPlatform ZELCamAnimationThumbnail
  EXPORT ZELCamAnimationThumbnailTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})

# The product's public headers; the generator's key builder and viewer
# lookup stay inside the library.
foreach(header IN ITEMS
    generator/ZELCamAnimationThumbnailGenerator.h
    widget/ZELCamAnimationThumbnailSnapshot.h
    module/ZELCamAnimationThumbnailExport.h
    module/ZELCamAnimationThumbnailModule.h)
  get_filename_component(folder ${header} DIRECTORY)
  install(FILES ${PROJECT_SOURCE_DIR}/${header} DESTINATION ${ZEL_INSTALL_INCLUDEDIR}/${folder})
endforeach()
# The platform's headers, one folder per framework.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/platform/ DESTINATION ${ZEL_INSTALL_INCLUDEDIR}
  FILES_MATCHING PATTERN "*.h")

install(DIRECTORY ${ZEL_RESOURCE_DIR}/ DESTINATION ${ZEL_INSTALL_RESOURCEDIR}
  PATTERN "README.md" EXCLUDE)

install(EXPORT ZELCamAnimationThumbnailTargets
  NAMESPACE ZEL::
  DESTINATION ${ZEL_INSTALL_CMAKEDIR})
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
  DESTINATION ${ZEL_INSTALL_CMAKEDIR})

# pkg-config files that find the prefix from their own folder, so the
# installation can move.
file(RELATIVE_PATH ZEL_PREFIX_FROM_PKGCONFIG
  /prefix/${ZEL_INSTALL_PKGCONFIGDIR} /prefix)
string(REGEX REPLACE "/$" "" ZEL_PREFIX_FROM_PKGCONFIG "${ZEL_PREFIX_FROM_PKGCONFIG}")
foreach(pc IN ITEMS ZELPlatform ZELCamAnimationThumbnail)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/${pc}.pc.in ${PROJECT_BINARY_DIR}/${pc}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/${pc}.pc DESTINATION ${ZEL_INSTALL_PKGCONFIGDIR})
endforeach()
