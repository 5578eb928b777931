# The two documents every Debian package carries in /usr/share/doc/<package>,
# made from the project's own: the copyright file (machine-readable format)
# from LICENSE, and the changelog (Debian's format, gzip -9n) from
# CHANGELOG.md, one entry per released version, newest first; a section
# without a date, such as "Unreleased", is left out.
#
# A released version's heading is "## X.Y.Z (YYYY-MM-DD)".

# zelcat_debian_copyright(license out): LICENSE as a copyright file. The
# licence's first line names it (MIT is Debian's "Expat"), the line that
# starts with "Copyright" its holders, and the text after that line is the
# licence itself.
function(zelcat_debian_copyright license out)
  file(STRINGS ${license} lines)
  set(holders "")
  set(text "")
  set(inText FALSE)
  foreach(line IN LISTS lines)
    if(NOT inText AND line MATCHES "^Copyright (\\(c\\) )?(.+)$")
      set(holders "${CMAKE_MATCH_2}")
      set(inText TRUE)
    elseif(inText)
      if(line STREQUAL "")
        string(APPEND text " .\n")
      else()
        string(APPEND text " ${line}\n")
      endif()
    endif()
  endforeach()
  string(REGEX REPLACE "^ \\.\n" "" text "${text}")
  if(holders STREQUAL "" OR text STREQUAL "")
    message(FATAL_ERROR "${license} has no copyright line followed by the licence's text")
  endif()
  file(WRITE ${out}
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
    "Upstream-Name: ${PROJECT_NAME}\n\n"
    "Files: *\nCopyright: ${holders}\nLicense: Expat\n${text}")
endfunction()

# zelcat_weekday(year month day out): the English abbreviation of the day of
# the week of a Gregorian date (Sakamoto's method).
function(zelcat_weekday year month day out)
  set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  math(EXPR index "${month} - 1")
  list(GET offsets ${index} offset)
  if(month LESS 3)
    math(EXPR year "${year} - 1")
  endif()
  math(EXPR weekday "(${year} + ${year} / 4 - ${year} / 100 + ${year} / 400 + ${offset} + ${day}) % 7")
  set(names Sun Mon Tue Wed Thu Fri Sat)
  list(GET names ${weekday} name)
  set(${out} ${name} PARENT_SCOPE)
endfunction()

# zelcat_wrap_item(text out): one changelog item, "  * " and then lines of at
# most 80 characters, continued four spaces in.
function(zelcat_wrap_item text out)
  # Semicolons of the text are kept apart from the word list's own.
  string(STRIP "${text}" text)
  string(REPLACE ";" "<zelcat-semicolon>" text "${text}")
  string(REGEX REPLACE "[ \t\n]+" ";" words "${text}")
  set(result "  *")
  set(line "  *")
  foreach(word IN LISTS words)
    string(REPLACE "<zelcat-semicolon>" ";" plain "${line} ${word}")
    string(LENGTH "${plain}" length)
    if(length GREATER 80 AND NOT line STREQUAL "  *")
      string(APPEND result "\n    ${word}")
      set(line "    ${word}")
    else()
      string(APPEND result " ${word}")
      string(APPEND line " ${word}")
    endif()
  endforeach()
  string(REPLACE "<zelcat-semicolon>" ";" result "${result}")
  set(${out} "${result}\n" PARENT_SCOPE)
endfunction()

# zelcat_debian_changelog(changelog source maintainer out): CHANGELOG.md as
# the Debian changelog of source package `source`. Each item ("- ...", or a
# paragraph before a version's items) becomes one "  * " item.
function(zelcat_debian_changelog changelog source maintainer out)
  file(STRINGS ${changelog} lines)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  set(result "")
  set(version "")
  set(item "")
  # A last heading closes the last entry.
  list(APPEND lines "## end")
  foreach(line IN LISTS lines)
    if(line MATCHES "^## " OR line MATCHES "^- " OR line STREQUAL "")
      if(NOT version STREQUAL "" AND NOT item STREQUAL "")
        zelcat_wrap_item("${item}" wrapped)
        string(APPEND result "${wrapped}")
      endif()
      set(item "")
    endif()
    if(line MATCHES "^## ")
      if(NOT version STREQUAL "")
        string(APPEND result "\n -- ${maintainer}  ${date}\n\n")
      endif()
      set(version "")
      if(line MATCHES "^## ([0-9]+\\.[0-9]+\\.[0-9]+) \\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])\\)$")
        set(version ${CMAKE_MATCH_1})
        set(year ${CMAKE_MATCH_2})
        set(dayText ${CMAKE_MATCH_4})
        math(EXPR month "${CMAKE_MATCH_3}")
        math(EXPR day "${CMAKE_MATCH_4}")
        math(EXPR monthIndex "${month} - 1")
        list(GET months ${monthIndex} monthName)
        zelcat_weekday(${year} ${month} ${day} weekday)
        set(date "${weekday}, ${dayText} ${monthName} ${year} 12:00:00 +0000")
        string(APPEND result "${source} (${version}) unstable; urgency=medium\n\n")
      endif()
    elseif(version STREQUAL "" OR line STREQUAL "")
    elseif(line MATCHES "^- (.*)$")
      set(item "${CMAKE_MATCH_1}")
    else()
      string(STRIP "${line}" line)
      string(APPEND item " ${line}")
    endif()
  endforeach()
  if(result STREQUAL "")
    message(FATAL_ERROR "${changelog} has no released version (## X.Y.Z (YYYY-MM-DD))")
  endif()
  string(REGEX REPLACE "\n+$" "\n" result "${result}")
  file(WRITE ${out} "${result}")
endfunction()
