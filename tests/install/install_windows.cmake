# SPDX-License-Identifier: BSD-3-Clause
# SPDX-FileCopyrightText: the zeley8 authors
# The Windows build installed with --strip into a fresh prefix: the DLLs,
# zelcrc.exe, the import libraries (mingw's and the MSVC zeley8.lib),
# headers, package files and licence, and the installed zelcrc.exe running
# (through EMULATOR, wine) from bin/ beside the installed DLLs.
#
#   cmake -DBUILD_DIR=... -DCONFIG=... -DEMULATOR=... plus common.cmake's
#         variables -P install_windows.cmake
include(${CMAKE_CURRENT_LIST_DIR}/common.cmake)

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
run("cmake --install --strip" ${CMAKE_COMMAND} --install ${BUILD_DIR} --config ${CONFIG} --prefix ${prefix} --strip)
foreach(f bin/zeley8.dll bin/zelcore.dll bin/zelcrc.exe lib/libzeley8.dll.a lib/libzelcore.dll.a
          lib/zeley8.lib include/zeley8.h include/zeley8.hpp lib/cmake/zeley8/zeley8Config.cmake
          lib/pkgconfig/zeley8.pc share/doc/zeley8/LICENSE)
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
expect_output("installed zelcrc.exe" "${zelcrc_check}" ${EMULATOR} ${prefix}/bin/zelcrc.exe --string 123456789)
