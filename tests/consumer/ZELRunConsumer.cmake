# The consumer test: installs the built project into a fresh prefix, moves
# the prefix elsewhere (the installation must be relocatable), then builds
# and runs the consumer program twice against it, once as a CMake project
# with find_package, once with the compiler and pkg-config alone, and the
# example program once.
#
#   cmake -DBUILD_DIR=... -DCONSUMER_DIR=... -DEXAMPLE_DIR=...
#         -DCXX=... -DGENERATOR=... -DPKG_CONFIG=... -DRESOURCE_DIR=share/...
#         -DLIB_DIR=lib -DVERSION=x.y.z -DSOVERSION=1 -DPLATFORM_SOVERSION=2
#         [-DCXX_FLAGS=...] -P ZELRunConsumer.cmake
include(${CMAKE_CURRENT_LIST_DIR}/ZELConsumerSteps.cmake)

make_work_dir(zel-consumer WORK_DIR)
set(staged ${WORK_DIR}/staged)
set(prefix ${WORK_DIR}/prefix)
run("install" COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${staged})
file(RENAME ${staged} ${prefix})

expect_files(${prefix}
  ${LIB_DIR}/libZELCamAnimationThumbnail.so.${SOVERSION}
  ${LIB_DIR}/libZELPlatform.so.${PLATFORM_SOVERSION}
  ${LIB_DIR}/cmake/ZELCamAnimationThumbnail/ZELCamAnimationThumbnailConfigVersion.cmake
  ${LIB_DIR}/pkgconfig/ZELCamAnimationThumbnail.pc ${LIB_DIR}/pkgconfig/ZELPlatform.pc
  share/doc/ZELCamAnimationThumbnail/LICENSE)

use_installation(${prefix} ${LIB_DIR} ${prefix}/${RESOURCE_DIR} ${WORK_DIR})
finish_work_dir(${WORK_DIR})
