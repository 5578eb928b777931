# The Debian package test: CPack makes the packages from the build tree as it
# stands; each is checked for what it holds and what it depends on, lintian
# must find nothing to say at the pedantic level (but what the packages
# override, with their reasons), and the libraries must be stripped with
# their debug information in the -dbgsym packages. Then all are unpacked
# (dpkg-deb -x) into one root laid out as Debian 12 is, /lib a link to
# usr/lib, and
#   - the consumer (find_package and pkg-config) and the example program
#     build and run against <root>/usr, the resources found in the unpacked
#     runtime package;
#   - the example program runs with the loader mapping the libraries as
#     <root>/lib/<triplet>/..., and its picture must equal the one it draws
#     with the build tree's libraries: every resource was found.
#
#   cmake -DBUILD_DIR=... -DCPACK=... -DDPKG_DEB=... -DREADELF=... [-DLINTIAN=...]
#         -DCONSUMER_DIR=... -DEXAMPLE_DIR=... -DCXX=... -DGENERATOR=...
#         -DPKG_CONFIG=... -DRESOURCE_DIR=share/... -DLIB_DIR=lib/<triplet>
#         -DVERSION=x.y.z -DSOVERSION=1 -DPLATFORM_SOVERSION=2 [-DCXX_FLAGS=...]
#         -P ZELRunDebianPackages.cmake
include(${CMAKE_CURRENT_LIST_DIR}/ZELConsumerSteps.cmake)

make_work_dir(zel-debian WORK_DIR)
set(packages ${WORK_DIR}/packages)
run("make the packages"
  COMMAND ${CPACK} -G DEB -B ${packages} --config ${BUILD_DIR}/CPackConfig.cmake)
set(platform_name libzelplatform${PLATFORM_SOVERSION})
set(runtime_name libzelcamanimationthumbnail${SOVERSION})
set(dev_name libzelcamanimationthumbnail-dev)
foreach(which IN ITEMS platform runtime dev)
  file(GLOB ${which} ${packages}/${${which}_name}_${VERSION}_*.deb)
  file(GLOB ${which}_debug ${packages}/${${which}_name}-dbgsym_${VERSION}_*.ddeb)
  if(NOT ${which})
    file(GLOB made ${packages}/*.*deb)
    message(FATAL_ERROR "expected ${${which}_name} ${VERSION}, made: ${made}")
  endif()
endforeach()
if(NOT platform_debug OR NOT runtime_debug OR dev_debug)
  file(GLOB made ${packages}/*.ddeb)
  message(FATAL_ERROR "expected a -dbgsym package of each library package, made: ${made}")
endif()

if(LINTIAN)
  # lintian leaves scratch files in its TMPDIR: the work folder's.
  file(MAKE_DIRECTORY ${WORK_DIR}/lintian)
  run("lintian" COMMAND ${CMAKE_COMMAND} -E env TMPDIR=${WORK_DIR}/lintian ${LINTIAN} --pedantic --display-info --fail-on error,warning,info,pedantic
    --tag-display-limit 0 ${platform} ${runtime} ${dev} ${platform_debug} ${runtime_debug})
  message(STATUS "lintian:\n${output}")
endif()

# field(package name out): one control field of a package.
function(field package name out)
  run("${name} of ${package}" COMMAND ${DPKG_DEB} -f ${package} ${name})
  string(STRIP "${output}" value)
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# Each package installs beside its like of another architecture. A library
# package depends on the Debian packages of what its library links
# (dpkg-shlibdeps), the product's and the dev package on those of this
# version.
set(platform_needs libpng libfreetype libfontconfig libdeflate libisal zlib1g libc6 libstdc\\+\\+
  fonts-dejavu-core)
set(runtime_needs "${platform_name} \\(= ${VERSION}\\)" libc6 libstdc\\+\\+)
set(dev_needs "${runtime_name} \\(= ${VERSION}\\)" "${platform_name} \\(= ${VERSION}\\)")
foreach(which IN ITEMS platform runtime dev)
  field(${${which}} Multi-Arch multiarch)
  if(NOT multiarch STREQUAL "same")
    message(FATAL_ERROR "${${which}_name} says Multi-Arch: \"${multiarch}\", not same")
  endif()
  field(${${which}} Depends depends)
  foreach(needed IN LISTS ${which}_needs)
    if(NOT depends MATCHES "(^|, )${needed}[0-9a-z.-]*( |,|$)")
      message(FATAL_ERROR "${${which}_name} does not depend on ${needed}: ${depends}")
    endif()
  endforeach()
endforeach()

# contents(package out): the paths a package holds, one a list entry.
function(contents package out)
  run("contents of ${package}" COMMAND ${DPKG_DEB} -c ${package})
  set(${out} "${output}" PARENT_SCOPE)
endfunction()
foreach(which IN ITEMS platform runtime dev)
  contents(${${which}} ${which}_files)
endforeach()
set(rows
  "platform|${LIB_DIR}/libZELPlatform.so.${PLATFORM_SOVERSION}|yes"
  "platform|share/doc/${platform_name}/copyright|yes"
  "platform|share/doc/${platform_name}/changelog.gz|yes"
  "platform|share/lintian/overrides/${platform_name}|yes"
  "platform|${LIB_DIR}/libZELCamAnimationThumbnail.so|no"
  "platform|${RESOURCE_DIR}/|no"
  "runtime|${LIB_DIR}/libZELCamAnimationThumbnail.so.${VERSION}|yes"
  "runtime|${RESOURCE_DIR}/|yes"
  "runtime|share/doc/${runtime_name}/copyright|yes"
  "runtime|share/doc/${runtime_name}/changelog.gz|yes"
  "runtime|include/|no"
  "runtime|${LIB_DIR}/libZELPlatform.so|no"
  "runtime|share/doc/ZELCamAnimationThumbnail/LICENSE|no"
  "dev|include/ZELCamAnimationThumbnail/widget/ZELCamAnimationThumbnailSnapshot.h|yes"
  "dev|${LIB_DIR}/libZELPlatform.so |yes"
  "dev|${LIB_DIR}/cmake/ZELCamAnimationThumbnail/ZELCamAnimationThumbnailConfig.cmake|yes"
  "dev|${LIB_DIR}/pkgconfig/ZELCamAnimationThumbnail.pc|yes"
  "dev|share/doc/${dev_name}/copyright|yes"
  "dev|${LIB_DIR}/libZELPlatform.so.${PLATFORM_SOVERSION}|no"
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

# A root laid out as Debian's: /lib, /bin and /sbin links into /usr.
set(root ${WORK_DIR}/root)
file(MAKE_DIRECTORY ${root}/usr/lib ${root}/usr/bin ${root}/usr/sbin)
foreach(folder IN ITEMS lib bin sbin)
  file(CREATE_LINK usr/${folder} ${root}/${folder} SYMBOLIC)
endforeach()
foreach(package IN ITEMS ${platform} ${runtime} ${dev} ${platform_debug} ${runtime_debug})
  run("unpack ${package}" COMMAND ${DPKG_DEB} -x ${package} ${root})
endforeach()

# Each library is stripped, and its debug information is in its -dbgsym
# package under its build id.
foreach(library IN ITEMS libZELPlatform.so.${PLATFORM_SOVERSION} libZELCamAnimationThumbnail.so.${SOVERSION})
  set(file ${root}/usr/${LIB_DIR}/${library})
  run("sections of ${library}" COMMAND ${READELF} -S ${file})
  if(output MATCHES "\\.debug_info")
    message(FATAL_ERROR "${library} is not stripped")
  endif()
  run("build id of ${library}" COMMAND ${READELF} -n ${file})
  if(NOT output MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
    message(FATAL_ERROR "${library} has no build id:\n${output}")
  endif()
  expect_files(${root} usr/lib/debug/.build-id/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}.debug)
endforeach()

use_installation(${root}/usr ${LIB_DIR} ${root}/usr/${RESOURCE_DIR} ${WORK_DIR})

# The example program again, its libraries taken first from the build tree,
# then from <root>/lib/<triplet> as the loader of an installed system maps
# them; both pictures must be the same.
foreach(source IN ITEMS build installed)
  if(source STREQUAL "build")
    set(libraries ${BUILD_DIR}/${LIB_DIR})
  else()
    set(libraries ${root}/${LIB_DIR})
  endif()
  run("run the example program on the ${source} libraries"
    COMMAND ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${libraries}
      ${WORK_DIR}/example/ZELThumbnailExample ${WORK_DIR}/example-${source}.png)
  message(STATUS "${output}")
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files
  ${WORK_DIR}/example-build.png ${WORK_DIR}/example-installed.png RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "the example program draws another picture with the libraries mapped from "
    "${root}/${LIB_DIR} than with the build tree's: ${WORK_DIR}/example-installed.png, "
    "${WORK_DIR}/example-build.png")
endif()
finish_work_dir(${WORK_DIR})
