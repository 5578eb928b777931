# The Debian package test: CPack makes the runtime and -dev packages from the
# build tree as it stands, each is checked for what it holds and what it
# depends on, both are unpacked (dpkg-deb -x) into one scratch root, and the
# consumer (find_package and pkg-config) and the example program build and
# run against <root>/usr, the resources found in the unpacked runtime package.
#
#   cmake -DBUILD_DIR=... -DCPACK=... -DDPKG_DEB=... -DCONSUMER_DIR=... -DEXAMPLE_DIR=...
#         -DCXX=... -DGENERATOR=... -DPKG_CONFIG=... -DRESOURCE_DIR=share/...
#         -DLIB_DIR=lib -DVERSION=x.y.z -DSOVERSION=1 [-DCXX_FLAGS=...]
#         -P ZELRunDebianPackages.cmake
include(${CMAKE_CURRENT_LIST_DIR}/ZELConsumerSteps.cmake)

make_work_dir(zel-debian WORK_DIR)
set(packages ${WORK_DIR}/packages)
run("make the packages"
  COMMAND ${CPACK} -G DEB -B ${packages} --config ${BUILD_DIR}/CPackConfig.cmake)
set(runtime_name libzelcamanimationthumbnail${SOVERSION})
set(dev_name libzelcamanimationthumbnail-dev)
file(GLOB runtime ${packages}/${runtime_name}_${VERSION}_*.deb)
file(GLOB dev ${packages}/${dev_name}_${VERSION}_*.deb)
if(NOT runtime OR NOT dev)
  file(GLOB made ${packages}/*.deb)
  message(FATAL_ERROR "expected ${runtime_name} and ${dev_name} ${VERSION}, made: ${made}")
endif()

# field(package name out): one control field of a package.
function(field package name out)
  run("${name} of ${package}" COMMAND ${DPKG_DEB} -f ${package} ${name})
  string(STRIP "${output}" value)
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# The runtime package depends on the Debian packages of what the libraries
# link (dpkg-shlibdeps), the -dev package on the runtime package of its version.
field(${runtime} Depends runtime_depends)
foreach(library IN ITEMS libpng libfreetype libdeflate libisal zlib1g libc6 libstdc\\+\\+ fonts-dejavu-core)
  if(NOT runtime_depends MATCHES "(^|, )${library}[0-9a-z.-]*( |,|$)")
    message(FATAL_ERROR "${runtime_name} does not depend on ${library}: ${runtime_depends}")
  endif()
endforeach()
field(${dev} Depends dev_depends)
if(NOT dev_depends STREQUAL "${runtime_name} (= ${VERSION})")
  message(FATAL_ERROR "${dev_name} depends on \"${dev_depends}\"")
endif()

# contents(package out): the paths a package holds, one a list entry.
function(contents package out)
  run("contents of ${package}" COMMAND ${DPKG_DEB} -c ${package})
  set(${out} "${output}" PARENT_SCOPE)
endfunction()
contents(${runtime} runtime_files)
contents(${dev} dev_files)
set(rows
  "runtime|${LIB_DIR}/libZELPlatform.so.${SOVERSION}|yes"
  "runtime|${LIB_DIR}/libZELCamAnimationThumbnail.so.${VERSION}|yes"
  "runtime|${RESOURCE_DIR}/|yes"
  "runtime|include/|no"
  "runtime|${LIB_DIR}/libZELPlatform.so |no"
  "dev|include/ZELCamAnimationThumbnail/widget/ZELCamAnimationThumbnailSnapshot.h|yes"
  "dev|${LIB_DIR}/libZELPlatform.so |yes"
  "dev|${LIB_DIR}/cmake/ZELCamAnimationThumbnail/ZELCamAnimationThumbnailConfig.cmake|yes"
  "dev|${LIB_DIR}/pkgconfig/ZELCamAnimationThumbnail.pc|yes"
  "dev|${LIB_DIR}/libZELPlatform.so.${SOVERSION}|no"
  "dev|${RESOURCE_DIR}/|no")
foreach(row IN LISTS rows)
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 which)
  list(GET fields 1 path)
  list(GET fields 2 held)
  string(FIND "${${which}_files}" "./usr/${path}" at)
  if(held STREQUAL "yes" AND at EQUAL -1)
    message(FATAL_ERROR "the ${which} package lacks /usr/${path}:\n${${which}_files}")
  elseif(held STREQUAL "no" AND NOT at EQUAL -1)
    message(FATAL_ERROR "the ${which} package holds /usr/${path}:\n${${which}_files}")
  endif()
endforeach()

set(root ${WORK_DIR}/root)
run("unpack ${runtime_name}" COMMAND ${DPKG_DEB} -x ${runtime} ${root})
run("unpack ${dev_name}" COMMAND ${DPKG_DEB} -x ${dev} ${root})
use_installation(${root}/usr ${LIB_DIR} ${root}/usr/${RESOURCE_DIR} ${WORK_DIR})
finish_work_dir(${WORK_DIR})
