# The subproject test: a parent project builds this one with add_subdirectory
# and BUILD_SHARED_LIBS=OFF, while the packages that only the tests,
# benchmarks and host program need cannot be found. It proves that
#   - only the two libraries are built, static, inside the subproject's own
#     build folder, and the parent's program links and runs with them,
#     finding the resources of the build tree;
#   - the parent's installation holds nothing of the subproject;
#   - the subproject leaves the parent's scope alone (the parent checks that
#     it sees none of the subproject's imported targets and that each of the
#     subproject's targets has its prefix);
#   - with ZEL_INSTALL=ON the static package installs, and the consumer (find_package and
#     pkg-config) and the example program build and run against it, the
#     resources found in the installation compiled in; and the parent's own
#     CPack package is still the parent's, with the parent's program in it.
#
#   cmake -DSOURCE_DIR=... -DPARENT_DIR=... -DCONSUMER_DIR=... -DEXAMPLE_DIR=...
#         -DCXX=... -DGENERATOR=... -DPKG_CONFIG=... -DRESOURCE_DIR=share/...
#         -DCPACK=... -DVERSION=x.y.z [-DCXX_FLAGS=...] -P ZELRunSubproject.cmake
include(${CMAKE_CURRENT_LIST_DIR}/ZELConsumerSteps.cmake)

make_work_dir(zel-subproject WORK_DIR)
set(build ${WORK_DIR}/parent)
set(prefix ${WORK_DIR}/prefix)
set(missing)
foreach(package IN ITEMS GTest benchmark CLI11)
  list(APPEND missing -DCMAKE_DISABLE_FIND_PACKAGE_${package}=ON)
endforeach()
run("configure the parent"
  COMMAND ${CMAKE_COMMAND} -S ${PARENT_DIR} -B ${build} -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER=${CXX} -DBUILD_SHARED_LIBS=OFF
    -DZEL_SOURCE_DIR=${SOURCE_DIR} -DCMAKE_INSTALL_PREFIX=${prefix} ${missing}
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${CXX_FLAGS}")
run("build the parent" COMMAND ${CMAKE_COMMAND} --build ${build})
# The subproject's library folder is the parent's choice (GNUInstallDirs').
file(STRINGS ${build}/CMakeCache.txt LIB_DIR REGEX "^CMAKE_INSTALL_LIBDIR:")
string(REGEX REPLACE "^[^=]*=" "" LIB_DIR "${LIB_DIR}")

# Nothing but the libraries, in the subproject's folder.
expect_files(${build}/zel ${LIB_DIR}/libZELPlatform.a ${LIB_DIR}/libZELCamAnimationThumbnail.a)
file(GLOB_RECURSE built RELATIVE ${build} ${build}/*)
foreach(file IN LISTS built)
  get_filename_component(name ${file} NAME)
  if(name MATCHES "^(Test|Bench|Fuzz|ZELCamAnimationHost)" OR name MATCHES "\\.so")
    message(FATAL_ERROR "the subproject built ${file}")
  endif()
endforeach()
foreach(folder IN ITEMS ${LIB_DIR} share bin)
  if(EXISTS ${build}/${folder})
    message(FATAL_ERROR "the subproject put ${folder}/ into the parent's build folder")
  endif()
endforeach()
run("run the parent's program"
  COMMAND ${build}/ZELConsumer ${build}/zel/${RESOURCE_DIR})

run("install the parent" COMMAND ${CMAKE_COMMAND} --install ${build})
foreach(file IN ITEMS include/ZELCamAnimationThumbnail ${LIB_DIR}/libZELPlatform.a
                      ${LIB_DIR}/cmake/ZELCamAnimationThumbnail ${RESOURCE_DIR})
  if(EXISTS ${prefix}/${file})
    message(FATAL_ERROR "the parent's installation holds the subproject's ${file}")
  endif()
endforeach()

# Asked for, the static package installs and works from outside.
run("configure with ZEL_INSTALL=ON" COMMAND ${CMAKE_COMMAND} -DZEL_INSTALL=ON ${build})
run("install the static package" COMMAND ${CMAKE_COMMAND} --install ${build})
expect_files(${prefix} ${LIB_DIR}/libZELPlatform.a ${LIB_DIR}/libZELCamAnimationThumbnail.a
  ${LIB_DIR}/pkgconfig/ZELPlatform.pc ${RESOURCE_DIR})
use_installation(${prefix} ${LIB_DIR} ${prefix}/${RESOURCE_DIR} ${WORK_DIR})

run("make the parent's package"
  COMMAND ${CPACK} --config ${build}/CPackConfig.cmake -B ${WORK_DIR}/parent-package)
file(GLOB made ${WORK_DIR}/parent-package/*.*)
list(FILTER made EXCLUDE REGEX "_CPack_Packages$")
if(NOT made MATCHES "/zelparent-3\\.2\\.1-[^/]*\\.tar\\.gz$")
  message(FATAL_ERROR "the parent's CPack made ${made}, not its own zelparent-3.2.1 archive")
endif()
run("contents of the parent's package" COMMAND ${CMAKE_COMMAND} -E tar tf ${made})
if(NOT output MATCHES "/bin/ZELConsumer\n")
  message(FATAL_ERROR "the parent's package lacks its program:\n${output}")
endif()
finish_work_dir(${WORK_DIR})
