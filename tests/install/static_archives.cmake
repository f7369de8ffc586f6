# SPDX-License-Identifier: BSD-3-Clause
# SPDX-FileCopyrightText: the zeley8 authors
# The static build, as a distribution would package it: configured for
# /usr with BUILD_SHARED_LIBS=OFF and installed into a staging directory.
# libzeley8.a and libzelmodel.a define exactly their exports and
# libzelcore.a exactly ownGetFeature; zeley8.pc and zelmodel.pc spell /usr's
# directories so that pkg-config adds no -I or -L; programs linked
# statically (CMake's find_package, and pkg-config: zeley8.h and zelmodel.h
# with the C compiler alone, zeley8.hpp naming both packages) need none of
# the libraries at run time.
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
foreach(library zeley8 zelmodel zelcore)
  if(EXISTS ${stage}/usr/${libdir}/lib${library}.so)
    message(FATAL_ERROR "the static build installed a shared lib${library}")
  endif()
endforeach()
expect_exports(${stage}/usr/${libdir}/libzeley8.a ${SOURCE_DIR}/include/zeley8.h ZEL_API)
expect_exports(${stage}/usr/${libdir}/libzelmodel.a ${SOURCE_DIR}/include/zelmodel.h ZELM_API)
expect_exports(${stage}/usr/${libdir}/libzelcore.a ${SOURCE_DIR}/src/zelcore/zelcore.h ZELCORE_API)

use_only_pc_dir(${stage}/usr/${libdir}/pkgconfig)
foreach(package zeley8 zelmodel)
  expect_pkg_config(${package} --variable=libdir /usr/${libdir})
endforeach()
expect_pkg_config(zeley8 --cflags "")
expect_pkg_config(zeley8 --libs "-lzeley8 -lzelcore")
expect_pkg_config(zelmodel --cflags "-DZELMODEL_STATIC")
expect_pkg_config(zelmodel --libs "-lzelmodel -lzelcore")

# A program linked with the archives needs neither library, nor, if it is
# a C program, the C++ runtime.
function(expect_self_contained program language)
  needed_libraries(${program} needed)
  if(needed MATCHES "zeley8|zelmodel|zelcore" OR (language STREQUAL "C" AND needed MATCHES "stdc\\+\\+"))
    message(FATAL_ERROR "${program} needs ${needed}")
  endif()
endfunction()

run("configure with find_package" ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR}/consumer -B ${WORK_DIR}/consumer
    -G ${GENERATOR} -DCMAKE_PREFIX_PATH=${stage}/usr -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_C_COMPILER=${CC} -DCMAKE_CXX_COMPILER=${CXX})
run("build with find_package" ${CMAKE_COMMAND} --build ${WORK_DIR}/consumer)
# pkg-config <packages>, with the staged tree's directories, in pc_flags.
function(pc_flags_of)
  run("pkg-config --cflags --libs ${ARGN}" ${PKG_CONFIG} --cflags --libs ${ARGN})
  separate_arguments(flags UNIX_COMMAND "${run_output}")
  set(pc_flags -I${stage}/usr/include -L${stage}/usr/${libdir} ${flags} PARENT_SCOPE)
endfunction()
pc_flags_of(zeley8)
run("link with pkg-config" ${CC} -Wall -Wextra -Werror
    ${CMAKE_CURRENT_LIST_DIR}/consumer/consumer.c ${pc_flags} -o ${WORK_DIR}/pc-consumer)
pc_flags_of(zelmodel)
run("link zelmodel_check with pkg-config" ${CC} -Wall -Wextra -Werror
    ${SOURCE_DIR}/examples/zelmodel_check.c ${pc_flags} -o ${WORK_DIR}/pc-model-consumer)
pc_flags_of(zeley8 zelmodel)
run("link the C++ consumer with pkg-config" ${CXX} -std=c++20 -Wall -Wextra -Werror
    ${CMAKE_CURRENT_LIST_DIR}/consumer/consumer.cpp ${pc_flags} -o ${WORK_DIR}/pc-cxx-consumer)
expect_self_contained(${WORK_DIR}/consumer/consumer CXX)
expect_self_contained(${WORK_DIR}/consumer/c_consumer C)
expect_self_contained(${WORK_DIR}/consumer/model_consumer C)
expect_self_contained(${WORK_DIR}/pc-consumer C)
expect_self_contained(${WORK_DIR}/pc-model-consumer C)
expect_self_contained(${WORK_DIR}/pc-cxx-consumer CXX)
foreach(program consumer/consumer consumer/c_consumer pc-consumer pc-cxx-consumer)
  expect_output("${program}" "${consumer_check}" ${WORK_DIR}/${program})
endforeach()
foreach(program consumer/model_consumer pc-model-consumer)
  expect_model_check("${program}" ${WORK_DIR}/${program})
endforeach()
expect_self_contained(${stage}/usr/bin/zelcrc CXX)
expect_output("installed zelcrc" "${zelcrc_check}" ${stage}/usr/bin/zelcrc --string 123456789)
