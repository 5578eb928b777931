# Run by CPack once the packages are made (CPACK_POST_BUILD_SCRIPTS): gives
# them what Debian's own packages have and CPack cannot write.
#   - Every package says "Multi-Arch: same": its files are those of its
#     architecture (the libraries, the CMake package and pkg-config files in
#     the multiarch folder) or the same on every one, so the packages of two
#     architectures install side by side.
#   - A -dbgsym package gets an md5sums file of paths inside the package
#     (CPack writes the paths of its staging folder), debug files that are
#     not executable, and its documentation folder as a link to that of the
#     package whose debug symbols it holds, on which it depends.
find_program(ZEL_DPKG_DEB dpkg-deb REQUIRED)

# zelcat_mend_debug_package(root): the -dbgsym package unpacked in `root`.
function(zelcat_mend_debug_package root)
  file(STRINGS ${root}/DEBIAN/control name REGEX "^Package: ")
  string(REGEX REPLACE "^Package: " "" name "${name}")
  string(REGEX REPLACE "-dbgsym$" "" owner "${name}")
  file(MAKE_DIRECTORY ${root}/usr/share/doc)
  file(CREATE_LINK ${owner} ${root}/usr/share/doc/${name} SYMBOLIC)

  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${root} ${root}/usr/*)
  set(sums "")
  foreach(file IN LISTS files)
    if(IS_SYMLINK ${root}/${file})
      continue()
    endif()
    file(CHMOD ${root}/${file} FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    file(MD5 ${root}/${file} sum)
    string(APPEND sums "${sum}  ${file}\n")
  endforeach()
  file(WRITE ${root}/DEBIAN/md5sums "${sums}")
endfunction()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.d?deb$")
    continue()
  endif()
  set(root ${package}.contents)
  file(REMOVE_RECURSE ${root})
  execute_process(COMMAND ${ZEL_DPKG_DEB} -R ${package} ${root} COMMAND_ERROR_IS_FATAL ANY)

  file(READ ${root}/DEBIAN/control control)
  string(REGEX REPLACE "(\nArchitecture: [^\n]*\n)" "\\1Multi-Arch: same\n" control "\n${control}")
  string(REGEX REPLACE "^\n" "" control "${control}")
  file(WRITE ${root}/DEBIAN/control "${control}")
  if(package MATCHES "\\.ddeb$")
    zelcat_mend_debug_package(${root})
  endif()

  execute_process(COMMAND ${ZEL_DPKG_DEB} --root-owner-group -b ${root} ${package}
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${root})
endforeach()
