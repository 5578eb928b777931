# The installed-headers test: installs the built project into a fresh prefix,
# then
#   1. builds tests/consumer/headers against it: every installed header
#      compiles alone and its inline functions link from the installed
#      libraries;
#   2. lists, with clang's syntax tree, every function and member function
#      that the installed headers declare without defining (not deleted,
#      defaulted, pure or inline), and fails naming each one that neither
#      installed library exports, since a program calling it could not link.
#      Overloads are told apart by name only.
#
#   cmake -DBUILD_DIR=... -DHEADERS_PROJECT_DIR=... -DCXX=... -DCLANGXX=... -DNM=...
#         -DGENERATOR=... -DLIB_DIR=lib -P ZELCheckInstalledHeaders.cmake
include(${CMAKE_CURRENT_LIST_DIR}/ZELConsumerSteps.cmake)

make_work_dir(zel-headers WORK_DIR)
set(prefix ${WORK_DIR}/prefix)
run("install" COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
set(include_dir ${prefix}/include/ZELCamAnimationThumbnail)

configure_against("the installed headers" ${HEADERS_PROJECT_DIR} ${WORK_DIR}/headers ${prefix})
run("compile each installed header alone and link them"
  COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/headers)

# 2. What the installed libraries export, as Scope::name.
set(exported)
foreach(library IN ITEMS ZELPlatform ZELCamAnimationThumbnail)
  run("exports of ${library}"
    COMMAND ${NM} -D -C --defined-only ${prefix}/${LIB_DIR}/lib${library}.so)
  # Functions "Scope::name(...)", the ABI tag of a std::string result left
  # out, and C names without parameters.
  string(REPLACE "[abi:cxx11]" "" output "${output}")
  string(REGEX MATCHALL "[0-9a-f]+ [A-Za-z] [^(\n]+\\(" names "${output}")
  string(REGEX MATCHALL "[0-9a-f]+ [A-Za-z] [A-Za-z_][A-Za-z_0-9]*\n" c_names "${output}")
  foreach(name IN LISTS names c_names)
    string(REGEX REPLACE "^[0-9a-f]+ [A-Za-z] ([^\n]+)[(\n]$" "\\1" name "${name}")
    list(APPEND exported "${name}")
  endforeach()
endforeach()

# The declarations of everything named ZEL..., from one unit including every
# installed header.
file(GLOB_RECURSE headers RELATIVE ${include_dir} ${include_dir}/*.h)
set(all "")
foreach(header IN LISTS headers)
  string(APPEND all "#include \"${header}\"\n")
endforeach()
file(WRITE ${WORK_DIR}/all-headers.cpp "${all}")
run("syntax tree of the installed headers"
  COMMAND ${CLANGXX} -std=c++20 -fsyntax-only -I${include_dir} -Xclang -ast-dump
    -Xclang -ast-dump-filter=ZEL ${WORK_DIR}/all-headers.cpp)
# One list entry per line, without the characters that lists treat specially.
string(REPLACE ";" "," tree "${output}")
string(REPLACE "[" "(" tree "${tree}")
string(REPLACE "]" ")" tree "${tree}")
string(REPLACE "\n" ";" lines "${tree}")
# Kept: the name of each dumped declaration, the declaration itself (depth
# 0), its members (depth 1) and their bodies (depth 2).
list(FILTER lines INCLUDE REGEX "^(Dumping |[A-Z]|[|`]-|[| ] [|`]-CompoundStmt)")

set(kinds "(FunctionDecl|CXXMethodDecl|CXXConstructorDecl|CXXDestructorDecl)")
set(declaration
  "^([|`]-)?${kinds} 0x[0-9a-f]+ (prev 0x[0-9a-f]+ )?<[^>]*> [^ ]+ (used |referenced )*([^ ']+) '(.*)$")
set(declared)
set(defined)
set(scope "")
set(pending "")
set(pending_depth 0)
# settle(): the pending declaration is defined or only declared.
macro(settle body)
  if(NOT pending STREQUAL "")
    if(${body})
      list(APPEND defined "${pending}")
    else()
      list(APPEND declared "${pending}")
    endif()
    set(pending "")
  endif()
endmacro()
foreach(line IN LISTS lines)
  if(line MATCHES "^Dumping (.+):$")
    settle(FALSE)
    set(scope "${CMAKE_MATCH_1}")
  elseif(line MATCHES "CompoundStmt")
    settle(TRUE)
  elseif(line MATCHES "${declaration}")
    settle(FALSE)
    set(member "${CMAKE_MATCH_1}")
    set(name "${CMAKE_MATCH_5}")
    set(rest "${CMAKE_MATCH_6}")
    if(rest MATCHES "' .*(inline|delete|default|pure|constexpr)" OR line MATCHES " implicit ")
      continue()
    endif()
    if(member STREQUAL "")
      set(pending "${scope}") # the dumped name is the function's own
    else()
      set(pending "${scope}::${name}")
    endif()
  elseif(line MATCHES "^([|`]-|[A-Z])")
    settle(FALSE)
  endif()
endforeach()
settle(FALSE)

list(REMOVE_DUPLICATES declared)
if(defined)
  list(REMOVE_ITEM declared ${defined})
endif()
set(unlinkable "")
foreach(function IN LISTS declared)
  if(NOT function IN_LIST exported)
    string(APPEND unlinkable "  ${function}\n")
  endif()
endforeach()
list(LENGTH declared count)
if(count LESS 100)
  message(FATAL_ERROR "only ${count} declared functions found in the installed headers")
endif()
if(NOT unlinkable STREQUAL "")
  message(FATAL_ERROR "installed headers declare functions that no installed library exports:\n"
    "${unlinkable}")
endif()
message(STATUS "${count} declared functions, each exported")
finish_work_dir(${WORK_DIR})
