# SPDX-License-Identifier: BSD-3-Clause
# SPDX-FileCopyrightText: the zeley8 authors
# Install rules: the two headers, libzeley8 and the libzelcore it imports
# from (with their soname links), a CMake package giving zeley8::zeley8, and
# zeley8.pc.  Both package files find the tree relative to themselves, so an
# installed tree may be moved, and `cmake --install --prefix` needs no
# reconfigure.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(ZEL_PACKAGE_VERSION ${ZEL_VERSION_MAJOR}.${ZEL_VERSION_MINOR}.${ZEL_VERSION_UPDATE})
set(ZEL_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/zeley8)

# The installed libzeley8 finds libzelcore beside itself, wherever the tree is.
if(NOT WIN32)
  set_target_properties(zeley8 PROPERTIES INSTALL_RPATH "$ORIGIN")
endif()

install(TARGETS zeley8 zelcore EXPORT zeley8Targets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
zel_install_variant_libraries(zeley8)
install(FILES ${PROJECT_SOURCE_DIR}/include/zeley8.h ${PROJECT_SOURCE_DIR}/include/zeley8.hpp
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/zeley8 DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

install(EXPORT zeley8Targets NAMESPACE zeley8:: FILE zeley8Config.cmake
  DESTINATION ${ZEL_CMAKE_PACKAGE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/zeley8ConfigVersion.cmake
  VERSION ${ZEL_PACKAGE_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/zeley8ConfigVersion.cmake DESTINATION ${ZEL_CMAKE_PACKAGE_DIR})

# zeley8.pc, its directories relative to the file's own (${pcfiledir}).
set(_zel_pc_dir ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH _zel_pc_libdir ${_zel_pc_dir} ${CMAKE_INSTALL_FULL_LIBDIR})
file(RELATIVE_PATH _zel_pc_includedir ${_zel_pc_dir} ${CMAKE_INSTALL_FULL_INCLUDEDIR})
string(REGEX REPLACE "/$" "" _zel_pc_libdir "${_zel_pc_libdir}")
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/zeley8.pc @ONLY CONTENT [[
libdir=${pcfiledir}/@_zel_pc_libdir@
includedir=${pcfiledir}/@_zel_pc_includedir@

Name: zeley8
Description: Exact CRCs of degree 8, 16, 24 and 32, with a C++20 layer in zeley8.hpp
Version: @ZEL_PACKAGE_VERSION@
Libs: -L${libdir} -lzeley8
Cflags: -I${includedir}
]])
install(FILES ${PROJECT_BINARY_DIR}/zeley8.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The test of these rules: install into a scratch prefix and build programs
# against it.  It runs consumer programs on the build machine, so not in a
# cross build.
if(ZEL_BUILD_TESTS)
  if(CMAKE_CROSSCOMPILING)
    message(STATUS "install test: not in a cross build (it runs programs built against the installed tree)")
  else()
    add_subdirectory(tests/install)
  endif()
endif()
