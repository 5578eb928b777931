# Debian packages of the installation, made by CPack from the install
# components (cpack -G DEB in the build folder):
#
#   libzelcamanimationthumbnail1      runtime: both libraries and the resources
#   libzelcamanimationthumbnail-dev   dev: headers, development links, the
#                                     CMake package and pkg-config files
#
# The runtime package's dependencies are the Debian packages of the libraries
# it links (dpkg-shlibdeps, from dpkg-dev) and of the fonts; the dev package depends on the
# runtime package of the same version. Packages are made of shared builds
# only: a static platform would need its outside libraries' dev packages.
set(CPACK_PACKAGE_NAME libzelcamanimationthumbnail)
set(CPACK_PACKAGE_VENDOR "The ZELCamAnimationThumbnail developers")
set(CPACK_PACKAGE_CONTACT "The ZELCamAnimationThumbnail developers <developers@zelcamanimationthumbnail.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Camera-animation keyframe thumbnails and their widget")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_COMPONENTS_ALL runtime dev)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libzelcamanimationthumbnail${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
# The labels are drawn with the DejaVu fonts; where Debian keeps them, the
# runtime package depends on their package too.
if(ZEL_DEFAULT_FONT_DIR STREQUAL "/usr/share/fonts/truetype/dejavu")
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS fonts-dejavu-core)
endif()
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
  "Camera-animation keyframe thumbnails and their widget\n"
  "The libraries libZELCamAnimationThumbnail and libZELPlatform, and the\n"
  "icons, textures and message catalogs they use.")
set(CPACK_DEBIAN_DEV_PACKAGE_NAME libzelcamanimationthumbnail-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS
  "libzelcamanimationthumbnail${PROJECT_VERSION_MAJOR} (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_DEV_DESCRIPTION
  "Camera-animation keyframe thumbnails and their widget: development files\n"
  "Headers, the CMake package (find_package(ZELCamAnimationThumbnail)) and\n"
  "pkg-config files of libZELCamAnimationThumbnail and libZELPlatform.")
string(REPLACE ";" "" CPACK_DEBIAN_RUNTIME_DESCRIPTION "${CPACK_DEBIAN_RUNTIME_DESCRIPTION}")
string(REPLACE ";" "" CPACK_DEBIAN_DEV_DESCRIPTION "${CPACK_DEBIAN_DEV_DESCRIPTION}")
# The shared libraries find each other through their run path ($ORIGIN), so
# dpkg-shlibdeps looks for them there too.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_INSTALL_LIBDIR})
include(CPack)
