# Debian packages of the installation, made by CPack from the install
# components (cpack -G DEB in the build folder), one package per SONAME as
# Debian's policy asks:
#
#   libzelplatform2                   platform: libZELPlatform.so.2
#   libzelcamanimationthumbnail1      runtime: libZELCamAnimationThumbnail.so.1
#                                     and the resources
#   libzelcamanimationthumbnail-dev   dev: headers, development links, the
#                                     CMake package and the pkg-config files
#
# and a -dbgsym package beside each library package: the libraries are
# stripped, their debug information kept under /usr/lib/debug/.build-id.
# All are Multi-Arch: same (cmake/ZELDebianPackagesMend.cmake).
# Each package has its copyright file (from LICENSE) and its changelog (from
# CHANGELOG.md) in /usr/share/doc/<package>; each library package a shlibs
# file naming the package of its library, and the ldconfig trigger. A library package
# depends on the Debian packages of the libraries it links (dpkg-shlibdeps,
# from dpkg-dev); the product's on the platform's of its version; the dev
# package on both. What lintian still says, and why, is in each package's
# overrides (packaging/lintian/). Packages are made of shared builds only: a
# static platform would need its outside libraries' dev packages.
include(cmake/ZELDebianDocuments.cmake)

set(CPACK_PACKAGE_NAME zelcamanimationthumbnail)
set(CPACK_PACKAGE_VENDOR "The ZELCamAnimationThumbnail developers")
set(CPACK_PACKAGE_CONTACT "The ZELCamAnimationThumbnail developers <developers@zelcamanimationthumbnail.invalid>")
# No package-wide summary: CPack would put it before each package's own
# description, whose first line is that package's synopsis.
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_COMPONENTS_ALL platform runtime dev)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE zelcamanimationthumbnail)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_PLATFORM_DEBUGINFO_PACKAGE ON)
set(CPACK_DEBIAN_RUNTIME_DEBUGINFO_PACKAGE ON)

set(zelcat_platform_package libzelplatform${ZEL_PLATFORM_SOVERSION})
set(zelcat_runtime_package libzelcamanimationthumbnail${PROJECT_VERSION_MAJOR})
set(zelcat_dev_package libzelcamanimationthumbnail-dev)

set(CPACK_DEBIAN_PLATFORM_PACKAGE_NAME ${zelcat_platform_package})
set(CPACK_DEBIAN_PLATFORM_PACKAGE_SHLIBDEPS ON)
# The labels are drawn with the DejaVu fonts; where Debian keeps them, the
# platform's package depends on their package too.
if(ZEL_DEFAULT_FONT_DIR STREQUAL "/usr/share/fonts/truetype/dejavu")
  set(CPACK_DEBIAN_PLATFORM_PACKAGE_DEPENDS fonts-dejavu-core)
endif()
set(CPACK_DEBIAN_PLATFORM_DESCRIPTION
  "platform library of the camera-animation keyframe thumbnails\n"
  "The library libZELPlatform that libZELCamAnimationThumbnail runs on: an\n"
  "object model with reference counts, strings, PNG and MNG images, a widget\n"
  "toolkit, message catalogs, a viewer with a software rasterizer, an image\n"
  "cache with a persistent folder and the camera-animation model.")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${zelcat_runtime_package})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "${zelcat_platform_package} (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
  "camera-animation keyframe thumbnails and their widget\n"
  "The library libZELCamAnimationThumbnail, which makes the thumbnails of a\n"
  "camera animation's keyframes (cached, or rendered off-screen) and shows\n"
  "each in a keyframe widget, and the icons, textures and message catalogs\n"
  "it uses.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME ${zelcat_dev_package})
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS
  "${zelcat_runtime_package} (= ${PROJECT_VERSION}), ${zelcat_platform_package} (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_DEV_DESCRIPTION
  "camera-animation keyframe thumbnails: development files\n"
  "Headers, the CMake package (find_package(ZELCamAnimationThumbnail)) and\n"
  "pkg-config files of libZELCamAnimationThumbnail and libZELPlatform.")
foreach(component IN ITEMS PLATFORM RUNTIME DEV)
  string(REPLACE ";" "" CPACK_DEBIAN_${component}_DESCRIPTION "${CPACK_DEBIAN_${component}_DESCRIPTION}")
endforeach()
# The product library links the platform, which is in another package of
# this build: dpkg-shlibdeps finds it in the build tree and leaves it to the
# dependency named above.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/${CMAKE_INSTALL_LIBDIR})

# Each package's documents, its lintian overrides and the ldconfig trigger of
# a library package. They are installed for the packages only: a plain
# cmake --install leaves them out (EXCLUDE_FROM_ALL), and puts LICENSE in
# the documentation folder instead.
set(zelcat_debian_dir ${PROJECT_BINARY_DIR}/debian)
zelcat_debian_copyright(${PROJECT_SOURCE_DIR}/LICENSE ${zelcat_debian_dir}/copyright)
zelcat_debian_changelog(${PROJECT_SOURCE_DIR}/CHANGELOG.md ${CPACK_DEBIAN_PACKAGE_SOURCE}
  "${CPACK_PACKAGE_CONTACT}" ${zelcat_debian_dir}/changelog)
find_program(ZEL_GZIP gzip REQUIRED)
execute_process(COMMAND ${ZEL_GZIP} -9nf ${zelcat_debian_dir}/changelog
  RESULT_VARIABLE zelcat_gzip_status)
if(NOT zelcat_gzip_status EQUAL 0)
  message(FATAL_ERROR "gzip could not compress ${zelcat_debian_dir}/changelog")
endif()
file(WRITE ${zelcat_debian_dir}/triggers "activate-noawait ldconfig\n")

foreach(component IN ITEMS platform runtime dev)
  string(TOUPPER ${component} upper)
  set(package ${zelcat_${component}_package})
  install(FILES ${zelcat_debian_dir}/copyright ${zelcat_debian_dir}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package}
    COMPONENT ${component} EXCLUDE_FROM_ALL)
  set(overrides ${PROJECT_SOURCE_DIR}/packaging/lintian/${component})
  if(EXISTS ${overrides})
    install(FILES ${overrides} RENAME ${package}
      DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
      COMPONENT ${component} EXCLUDE_FROM_ALL)
  endif()
  if(NOT component STREQUAL "dev")
    set(CPACK_DEBIAN_${upper}_PACKAGE_CONTROL_EXTRA ${zelcat_debian_dir}/triggers)
  endif()
endforeach()
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/ZELDebianPackagesMend.cmake)
include(CPack)
