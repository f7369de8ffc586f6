# SPDX-License-Identifier: BSD-3-Clause
# SPDX-FileCopyrightText: the zeley8 authors
# The static build, as a distribution would package it: configured for
# /usr with BUILD_SHARED_LIBS=OFF and installed into a staging directory.
# libzeley8.a defines exactly the exports and libzelcore.a exactly
# ownGetFeature; zeley8.pc spells /usr's directories so that pkg-config
# adds no -I or -L; programs linked statically (CMake's find_package and
# pkg-config with the C compiler alone) need neither library at run time.
#
#   cmake <common.cmake's variables> -P static_archives.cmake
include(${CMAKE_CURRENT_LIST_DIR}/common.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
set(stage ${WORK_DIR}/stage)
scratch_build(${SOURCE_DIR} ${WORK_DIR}/build -DBUILD_SHARED_LIBS=OFF -DCMAKE_INSTALL_PREFIX=/usr)
set(ENV{DESTDIR} ${stage})
run("cmake --install" ${CMAKE_COMMAND} --install ${WORK_DIR}/build)
unset(ENV{DESTDIR})

file(GLOB_RECURSE archive RELATIVE ${stage}/usr ${stage}/usr/*/libzeley8.a)
if(NOT archive)
  message(FATAL_ERROR "no libzeley8.a installed under ${stage}/usr")
endif()
get_filename_component(libdir ${archive} DIRECTORY)
if(EXISTS ${stage}/usr/${libdir}/libzeley8.so)
  message(FATAL_ERROR "the static build installed a shared libzeley8")
endif()
expect_exports(${stage}/usr/${libdir}/libzeley8.a ${SOURCE_DIR}/include/zeley8.h ZEL_API)
expect_exports(${stage}/usr/${libdir}/libzelcore.a ${SOURCE_DIR}/src/zelcore/zelcore.h ZELCORE_API)

use_only_pc_dir(${stage}/usr/${libdir}/pkgconfig)
expect_pkg_config(--variable=libdir /usr/${libdir})
expect_pkg_config(--cflags "")
expect_pkg_config(--libs "-lzeley8 -lzelcore")

# A program linked with the archives needs neither library, nor, if it is
# a C program, the C++ runtime.
function(expect_self_contained program language)
  needed_libraries(${program} needed)
  if(needed MATCHES "zeley8|zelcore" OR (language STREQUAL "C" AND needed MATCHES "stdc\\+\\+"))
    message(FATAL_ERROR "${program} needs ${needed}")
  endif()
endfunction()

run("configure with find_package" ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR}/consumer -B ${WORK_DIR}/consumer
    -G ${GENERATOR} -DCMAKE_PREFIX_PATH=${stage}/usr -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_C_COMPILER=${CC} -DCMAKE_CXX_COMPILER=${CXX})
run("build with find_package" ${CMAKE_COMMAND} --build ${WORK_DIR}/consumer)
run("pkg-config --libs" ${PKG_CONFIG} --libs zeley8)
separate_arguments(pc_libs UNIX_COMMAND "${run_output}")
run("link with pkg-config" ${CC} -Wall -Wextra -Werror -I${stage}/usr/include
    ${CMAKE_CURRENT_LIST_DIR}/consumer/consumer.c -L${stage}/usr/${libdir} ${pc_libs} -o ${WORK_DIR}/pc-consumer)
expect_self_contained(${WORK_DIR}/consumer/consumer CXX)
expect_self_contained(${WORK_DIR}/consumer/c_consumer C)
expect_self_contained(${WORK_DIR}/pc-consumer C)
foreach(program consumer/consumer consumer/c_consumer pc-consumer)
  expect_output("${program}" "${consumer_check}" ${WORK_DIR}/${program})
endforeach()
expect_self_contained(${stage}/usr/bin/zelcrc CXX)
expect_output("installed zelcrc" "${zelcrc_check}" ${stage}/usr/bin/zelcrc --string 123456789)
