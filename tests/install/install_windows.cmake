# SPDX-License-Identifier: BSD-3-Clause
# SPDX-FileCopyrightText: the zeley8 authors
# The Windows build installed with --strip into a fresh prefix: the DLLs,
# zelcrc.exe, the import libraries (mingw's and the MSVC zeley8.lib and
# zelmodel.lib), headers, package files and licence; the installed
# zelcrc.exe, and a C consumer of zelmodel.h built against the installed
# tree (examples/zelmodel_check.c), running (through EMULATOR, wine) from
# bin/ beside the installed DLLs.
#
#   cmake -DBUILD_DIR=... -DCONFIG=... -DEMULATOR=... plus common.cmake's
#         variables -P install_windows.cmake
include(${CMAKE_CURRENT_LIST_DIR}/common.cmake)

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
run("cmake --install --strip" ${CMAKE_COMMAND} --install ${BUILD_DIR} --config ${CONFIG} --prefix ${prefix} --strip)
foreach(f bin/zeley8.dll bin/zelmodel.dll bin/zelcore.dll bin/zelcrc.exe
          lib/libzeley8.dll.a lib/libzelmodel.dll.a lib/libzelcore.dll.a lib/zeley8.lib lib/zelmodel.lib
          include/zeley8.h include/zeley8.hpp include/zelmodel.h lib/cmake/zeley8/zeley8Config.cmake
          lib/pkgconfig/zeley8.pc lib/pkgconfig/zelmodel.pc share/doc/zeley8/LICENSE)
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
expect_output("installed zelcrc.exe" "${zelcrc_check}" ${EMULATOR} ${prefix}/bin/zelcrc.exe --string 123456789)

# The consumer carries its C runtime (-static) and imports zelmodel.dll
# through the installed libzelmodel.dll.a; it runs from bin/.
set(model_consumer ${prefix}/bin/zelmodel_check.exe)
run("build the zelmodel consumer" ${CC} -static -O2 -Wall -Wextra -Werror -I${prefix}/include
    ${SOURCE_DIR}/examples/zelmodel_check.c ${prefix}/lib/libzelmodel.dll.a -o ${model_consumer})
expect_model_check("installed zelmodel consumer" ${EMULATOR} ${model_consumer})
