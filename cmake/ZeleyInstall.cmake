# SPDX-License-Identifier: BSD-3-Clause
# SPDX-FileCopyrightText: the zeley8 authors
# Install rules: the headers, libzeley8 and the libzelcore it imports from
# (with their soname links, or the two archives), the libzeley8 of the other
# processor targets (cmake/ZeleyTargets.cmake), zelcrc and its manual
# page, the licence, a CMake package giving zeley8::zeley8, and zeley8.pc.
# The CMake package finds the tree relative to itself, so an installed tree
# may be moved; zeley8.pc names the prefix given to `cmake --install`
# (`pkg-config --define-prefix` relocates it).
include(CMakePackageConfigHelpers)

set(ZEL_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/zeley8)

# The installed zelcrc finds the libraries from bin/, wherever the tree is
# (libzeley8 finds libzelcore through its own "$ORIGIN", src/CMakeLists.txt).
if(ZEL_SHARED_LIBS AND NOT WIN32)
  file(RELATIVE_PATH _zel_bin_to_lib ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
  set_target_properties(zelcrc PROPERTIES INSTALL_RPATH "$ORIGIN/${_zel_bin_to_lib}")
endif()

install(TARGETS zeley8 zelcore EXPORT zeley8Targets)
zel_install_variant_libraries(zeley8)
install(TARGETS zelcrc)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
if(EXISTS ${PROJECT_SOURCE_DIR}/tools/zelcrc.1)
  install(FILES ${PROJECT_SOURCE_DIR}/tools/zelcrc.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(WIN32 AND ZEL_SHARED_LIBS)
  install(FILES ${CMAKE_ARCHIVE_OUTPUT_DIRECTORY}/zeley8.lib DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()

# The package: the exported targets behind a file that names the licence.
install(EXPORT zeley8Targets NAMESPACE zeley8:: DESTINATION ${ZEL_CMAKE_PACKAGE_DIR})
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/zeley8Config.cmake @ONLY CONTENT [[
# SPDX-License-Identifier: BSD-3-Clause
# SPDX-FileCopyrightText: the zeley8 authors
# zeley8 @PROJECT_VERSION@, under the BSD 3-Clause licence (@CMAKE_INSTALL_DOCDIR@/LICENSE):
# the imported target zeley8::zeley8, with the headers, libzelcore, and
# C++20 for zeley8.hpp.
include("${CMAKE_CURRENT_LIST_DIR}/zeley8Targets.cmake")
]])
write_basic_package_version_file(${PROJECT_BINARY_DIR}/zeley8ConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/zeley8Config.cmake ${PROJECT_BINARY_DIR}/zeley8ConfigVersion.cmake
  DESTINATION ${ZEL_CMAKE_PACKAGE_DIR})

# zeley8.pc, written when installing: its prefix is the one the tree is
# installed to (`cmake --install --prefix` included), and its directories
# are spelt under it as pkg-config's system directories are, so that for
# /usr it adds no -I or -L.  A static archive needs libzelcore named too.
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
if(ZEL_SHARED_LIBS)
  set(_zel_pc_libs "-lzeley8")
else()
  set(_zel_pc_libs "-lzeley8 -lzelcore")
endif()
set(_zel_pc_prefix "@ZEL_PC_PREFIX@")  # left for the install step
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/zeley8.pc.in @ONLY CONTENT [[
# SPDX-License-Identifier: BSD-3-Clause
# SPDX-FileCopyrightText: the zeley8 authors
prefix=@_zel_pc_prefix@
exec_prefix=${prefix}
libdir=@_zel_pc_libdir@
includedir=@_zel_pc_includedir@

Name: zeley8
Description: @PROJECT_DESCRIPTION@
Version: @PROJECT_VERSION@
License: BSD-3-Clause
Libs: -L${libdir} @_zel_pc_libs@
Cflags: -I${includedir}
]])
install(CODE "
  string(REGEX REPLACE \"(.)/+\$\" \"\\\\1\" ZEL_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  configure_file(\"${PROJECT_BINARY_DIR}/zeley8.pc.in\" \"${PROJECT_BINARY_DIR}/zeley8.pc\" @ONLY)")
install(FILES ${PROJECT_BINARY_DIR}/zeley8.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
