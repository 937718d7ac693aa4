# SPDX-License-Identifier: GPL-3.0-or-later
# Compiles and links with the flags of a Debian package build, from
# dpkg-buildflags with every hardening feature: fortify, the stack protector,
# format checks, relro and bind-now (PIE is the compiler's default there).
# Every build but the sanitized and fuzzing ones takes them, so that any build
# folder packs the package as it ships and its test checks what users get.
# The build type keeps its say on optimisation and debug information (-O, -g);
# with CMAKE_BUILD_TYPE=None, as Debian's own package builds configure, those
# come from dpkg-buildflags too.
find_program(KESTROVA_DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT KESTROVA_DPKG_BUILDFLAGS)
  return()
endif()

foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
  # Run in the source folder: -ffile-prefix-map names it, for builds that do
  # not depend on where the sources lay.
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
            ${KESTROVA_DPKG_BUILDFLAGS} --get ${kind}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(dpkg_${kind} UNIX_COMMAND "${flags}")
endforeach()

string(TOUPPER "${CMAKE_BUILD_TYPE}" build_type)
foreach(flag IN LISTS dpkg_CPPFLAGS dpkg_CXXFLAGS)
  if(flag MATCHES "^-[Og]" AND NOT build_type STREQUAL "NONE")
    continue()
  endif()
  if(flag MATCHES "^-D_FORTIFY_SOURCE=")
    # glibc fortifies only optimised code, and says so in a warning elsewhere.
    add_compile_options("$<$<NOT:$<CONFIG:Debug>>:${flag}>")
  else()
    add_compile_options(${flag})
  endif()
endforeach()
add_link_options(${dpkg_LDFLAGS})
