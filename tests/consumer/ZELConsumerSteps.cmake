# Steps shared by the scripts that use an installation from outside the
# project: running a command, and building and running the consumer program
# (tests/consumer/project) and the example program (examples/) against an
# installed prefix, with find_package and with pkg-config.

# make_work_dir(name out): a fresh temporary folder for one test run, outside
# the build tree; finish_work_dir removes it once the test has passed.
function(make_work_dir name out)
  set(base "$ENV{TMPDIR}")
  if(base STREQUAL "")
    set(base /tmp)
  endif()
  string(RANDOM LENGTH 8 suffix)
  set(dir ${base}/${name}-${suffix})
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir})
  message(STATUS "working in ${dir}")
  set(${out} ${dir} PARENT_SCOPE)
endfunction()

function(finish_work_dir dir)
  file(REMOVE_RECURSE ${dir})
endfunction()

cmake_minimum_required(VERSION 3.25) # the policies of the project's own version

# run(<what> COMMAND ...): runs a command, failing the test with its output.
function(run what)
  execute_process(${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${out}")
  endif()
  message(STATUS "${what}: ok")
  set(output "${out}" PARENT_SCOPE)
endfunction()

# expect_files(root file...): fails naming the first file missing under root.
function(expect_files root)
  foreach(file IN LISTS ARGN)
    if(NOT EXISTS ${root}/${file})
      message(FATAL_ERROR "${root} lacks ${file}")
    endif()
  endforeach()
endfunction()

# configure_against(what source build prefix [args...]): configures a CMake
# project of one's own that finds the package in `prefix` and nowhere else.
function(configure_against what source build prefix)
  run("configure ${what}"
    COMMAND ${CMAKE_COMMAND} -S ${source} -B ${build} -G ${GENERATOR}
      -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_PREFIX_PATH=${prefix}
      -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF
      "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${CXX_FLAGS}" ${ARGN})
  file(STRINGS ${build}/CMakeCache.txt found REGEX "^ZELCamAnimationThumbnail_DIR:")
  string(FIND "${found}" "=${prefix}/" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "find_package found another installation: ${found}")
  endif()
endfunction()

# use_installation(prefix libDir resourceDir work): builds and runs the
# consumer with find_package and with pkg-config, and the example program
# with find_package, all against `prefix`; the consumer checks that the
# resources are found in `resourceDir`.
function(use_installation prefix libDir resourceDir work)
  separate_arguments(extra_flags UNIX_COMMAND "${CXX_FLAGS}")

  set(build ${work}/find-package)
  configure_against("the consumer with find_package" ${CONSUMER_DIR} ${build} ${prefix})
  run("build with find_package" COMMAND ${CMAKE_COMMAND} --build ${build})
  run("run the find_package build" COMMAND ${build}/ZELConsumer ${resourceDir})
  message(STATUS "${output}")

  set(pc_env ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${prefix}/${libDir}/pkgconfig)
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
    message(FATAL_ERROR "pkg-config points outside the prefix: ${output}")
  endif()
  file(MAKE_DIRECTORY ${work}/pkg-config)
  set(program ${work}/pkg-config/ZELConsumer)
  run("build with pkg-config"
    COMMAND ${CXX} -std=c++20 ${extra_flags} ${CONSUMER_DIR}/ZELConsumer.cpp ${pc_flags}
      -Wl,-rpath,${prefix}/${libDir} -o ${program})
  run("run the pkg-config build" COMMAND ${program} ${resourceDir})
  message(STATUS "${output}")

  set(build ${work}/example)
  configure_against("the example program" ${EXAMPLE_DIR} ${build} ${prefix})
  run("build the example program" COMMAND ${CMAKE_COMMAND} --build ${build})
  run("run the example program"
    COMMAND ${build}/ZELThumbnailExample ${work}/example-keyframe.png)
  message(STATUS "${output}")
  expect_files(${work} example-keyframe.png)
endfunction()
