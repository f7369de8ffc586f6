# SPDX-License-Identifier: BSD-3-Clause
# SPDX-FileCopyrightText: the zeley8 authors
# Install rules: the headers, libzeley8, libzelmodel and the libzelcore both
# import from (with their soname links, or the three archives), the
# libzeley8 of the other processor targets (cmake/ZeleyTargets.cmake),
# zelcrc and its manual page, the licence, a CMake package giving
# zeley8::zeley8, zeley8::zelmodel and zeley8::cxx (both, for zeley8.hpp),
# and zeley8.pc and zelmodel.pc.  The CMake package finds the tree relative
# to itself, so an installed tree may be moved; the .pc files name the
# prefix given to `cmake --install` (`pkg-config --define-prefix` relocates
# them).
include(CMakePackageConfigHelpers)

set(ZEL_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/zeley8)

# The installed zelcrc finds the libraries from bin/, wherever the tree is
# (libzeley8 finds libzelcore through its own "$ORIGIN", src/CMakeLists.txt).
if(ZEL_SHARED_LIBS AND NOT WIN32)
  file(RELATIVE_PATH _zel_bin_to_lib ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
  set_target_properties(zelcrc PROPERTIES INSTALL_RPATH "$ORIGIN/${_zel_bin_to_lib}")
endif()

install(TARGETS zeley8 zelmodel zelcore zeley8_cxx EXPORT zeley8Targets)
zel_install_variant_libraries(zeley8)
install(TARGETS zelcrc)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
if(EXISTS ${PROJECT_SOURCE_DIR}/tools/zelcrc.1)
  install(FILES ${PROJECT_SOURCE_DIR}/tools/zelcrc.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(WIN32 AND ZEL_SHARED_LIBS)
  install(FILES ${CMAKE_ARCHIVE_OUTPUT_DIRECTORY}/zeley8.lib ${CMAKE_ARCHIVE_OUTPUT_DIRECTORY}/zelmodel.lib
          DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()

# The package: the exported targets behind a file that names the licence.
install(EXPORT zeley8Targets NAMESPACE zeley8:: DESTINATION ${ZEL_CMAKE_PACKAGE_DIR})
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/zeley8Config.cmake @ONLY CONTENT [[
# SPDX-License-Identifier: BSD-3-Clause
# SPDX-FileCopyrightText: the zeley8 authors
# zeley8 @PROJECT_VERSION@, under the BSD 3-Clause licence (@CMAKE_INSTALL_DOCDIR@/LICENSE):
# the imported targets zeley8::zeley8 (zeley8.h) and zeley8::zelmodel
# (zelmodel.h), each with the headers and libzelcore, and zeley8::cxx, both
# with C++20, for zeley8.hpp.
include("${CMAKE_CURRENT_LIST_DIR}/zeley8Targets.cmake")
]])
write_basic_package_version_file(${PROJECT_BINARY_DIR}/zeley8ConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/zeley8Config.cmake ${PROJECT_BINARY_DIR}/zeley8ConfigVersion.cmake
  DESTINATION ${ZEL_CMAKE_PACKAGE_DIR})

# zeley8.pc and zelmodel.pc, written when installing: their prefix is the
# one the tree is installed to (`cmake --install --prefix` included), and
# their directories are spelt under it as pkg-config's system directories
# are, so that for /usr they add no -I or -L.  A static archive needs
# libzelcore named too, and zelmodel.h the definition its CMake target gives
# (src/CMakeLists.txt).  A program using zeley8.hpp names both packages.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(_zel_pc_libdir "${CMAKE_INSTALL_LIBDIR}")
else()
  set(_zel_pc_libdir "\${exec_prefix}/${CMAKE_INSTALL_LIBDIR}")
endif()
if(IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(_zel_pc_includedir "${CMAKE_INSTALL_INCLUDEDIR}")
else()
  set(_zel_pc_includedir "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
set(_zel_pc_prefix "@ZEL_PC_PREFIX@")  # left for the install step

# zel_install_pc(library description): <library>.pc for lib<library>.
function(zel_install_pc library description)
  set(_zel_pc_name ${library})
  set(_zel_pc_description "${description}")
  set(_zel_pc_libs "-l${library}")
  set(_zel_pc_cflags "-I\${includedir}")
  if(NOT ZEL_SHARED_LIBS)
    string(APPEND _zel_pc_libs " -lzelcore")
    get_target_property(definitions ${library} INTERFACE_COMPILE_DEFINITIONS)
    foreach(definition IN LISTS definitions)
      if(definition)
        string(APPEND _zel_pc_cflags " -D${definition}")
      endif()
    endforeach()
  endif()
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/${library}.pc.in @ONLY CONTENT [[
# SPDX-License-Identifier: BSD-3-Clause
# SPDX-FileCopyrightText: the zeley8 authors
prefix=@_zel_pc_prefix@
exec_prefix=${prefix}
libdir=@_zel_pc_libdir@
includedir=@_zel_pc_includedir@

Name: @_zel_pc_name@
Description: @_zel_pc_description@
Version: @PROJECT_VERSION@
License: BSD-3-Clause
Libs: -L${libdir} @_zel_pc_libs@
Cflags: @_zel_pc_cflags@
]])
  install(CODE "
    string(REGEX REPLACE \"(.)/+\$\" \"\\\\1\" ZEL_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
    configure_file(\"${PROJECT_BINARY_DIR}/${library}.pc.in\" \"${PROJECT_BINARY_DIR}/${library}.pc\" @ONLY)")
  install(FILES ${PROJECT_BINARY_DIR}/${library}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endfunction()
zel_install_pc(zeley8 "${PROJECT_DESCRIPTION}")
zel_install_pc(zelmodel "CRCs of every model of widths 1 to 64, in the public catalogue's notation")
