# The consumer test: installs the built project into a fresh prefix, moves
# the prefix elsewhere (the installation must be relocatable), then builds
# and runs the consumer program twice against it: once as a CMake project
# with find_package, once with the compiler and pkg-config alone.
#
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DPROJECT_DIR=... -DCXX=... -DGENERATOR=...
#         -DPKG_CONFIG=... -DRESOURCE_DIR=share/... -DLIB_DIR=lib -DVERSION=x.y.z
#         [-DCXX_FLAGS=...] -P ZELRunConsumer.cmake

# run(<what> COMMAND ...): runs a command, failing the test with its output.
function(run what)
  execute_process(${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${out}")
  endif()
  message(STATUS "${what}: ok")
  set(output "${out}" PARENT_SCOPE)
endfunction()

separate_arguments(extra_flags UNIX_COMMAND "${CXX_FLAGS}")

file(REMOVE_RECURSE ${WORK_DIR})
set(staged ${WORK_DIR}/staged)
set(prefix ${WORK_DIR}/prefix)
run("install" COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${staged})
file(RENAME ${staged} ${prefix})

foreach(file IN ITEMS
    ${LIB_DIR}/libZELCamAnimationThumbnail.so.1 ${LIB_DIR}/libZELPlatform.so.1
    ${LIB_DIR}/cmake/ZELCamAnimationThumbnail/ZELCamAnimationThumbnailConfigVersion.cmake
    ${LIB_DIR}/pkgconfig/ZELCamAnimationThumbnail.pc ${LIB_DIR}/pkgconfig/ZELPlatform.pc)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "the installation lacks ${file}")
  endif()
endforeach()

# With find_package, from the moved prefix only.
set(build ${WORK_DIR}/find-package)
run("configure with find_package"
  COMMAND ${CMAKE_COMMAND} -S ${PROJECT_DIR} -B ${build} -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${CXX_FLAGS}")
file(STRINGS ${build}/CMakeCache.txt found REGEX "^ZELCamAnimationThumbnail_DIR:")
string(FIND "${found}" "=${prefix}/" at)
if(at EQUAL -1)
  message(FATAL_ERROR "find_package found another installation: ${found}")
endif()
run("build with find_package" COMMAND ${CMAKE_COMMAND} --build ${build})
run("run the find_package build" COMMAND ${build}/ZELConsumer ${prefix}/${RESOURCE_DIR})
message(STATUS "${output}")

# With pkg-config and the compiler alone.
set(pc_env ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${prefix}/${LIB_DIR}/pkgconfig)
run("pkg-config version" COMMAND ${pc_env} ${PKG_CONFIG} --modversion ZELCamAnimationThumbnail)
string(STRIP "${output}" found_version)
if(NOT found_version STREQUAL VERSION)
  message(FATAL_ERROR "pkg-config gives version ${found_version}, not ${VERSION}")
endif()
run("pkg-config flags"
  COMMAND ${pc_env} ${PKG_CONFIG} --cflags --libs ZELCamAnimationThumbnail)
separate_arguments(pc_flags UNIX_COMMAND "${output}")
string(FIND "${output}" "${prefix}/" at)
if(at EQUAL -1)
  message(FATAL_ERROR "pkg-config points outside the moved prefix: ${output}")
endif()
file(MAKE_DIRECTORY ${WORK_DIR}/pkg-config)
set(program ${WORK_DIR}/pkg-config/ZELConsumer)
run("build with pkg-config"
  COMMAND ${CXX} -std=c++20 ${extra_flags} ${PROJECT_DIR}/ZELConsumer.cpp ${pc_flags}
    -Wl,-rpath,${prefix}/${LIB_DIR} -o ${program})
run("run the pkg-config build" COMMAND ${program} ${prefix}/${RESOURCE_DIR})
message(STATUS "${output}")
