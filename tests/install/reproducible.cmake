# SPDX-License-Identifier: BSD-3-Clause
# SPDX-FileCopyrightText: the zeley8 authors
# Two builds of the same sources, one from the source tree and one from a
# copy of it, in build directories of different names and lengths, each
# installed: the installed shared libraries (libzeley8.so.* of every
# processor target, libzelmodel.so.*, libzelcore.so.*; zeley8.dll,
# zelmodel.dll, zelcore.dll in a Windows build) must be the same to the byte.
#
#   cmake <common.cmake's variables> -P reproducible.cmake
include(${CMAKE_CURRENT_LIST_DIR}/common.cmake)

file(REMOVE_RECURSE ${WORK_DIR})

# The copy: the tree without its build directories and hidden files.
set(copy ${WORK_DIR}/copy-of-the-sources)
file(GLOB entries RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
list(FILTER entries EXCLUDE REGEX "^(build.*|out|\\..*)$")
list(TRANSFORM entries PREPEND ${SOURCE_DIR}/)
file(COPY ${entries} DESTINATION ${copy})

set(first ${WORK_DIR}/a)
set(second ${WORK_DIR}/second-build-in-a-longer-directory)
scratch_build(${SOURCE_DIR} ${first})
scratch_build(${copy} ${second})
foreach(build ${first} ${second})
  run("cmake --install ${build}" ${CMAKE_COMMAND} --install ${build} --prefix ${build}/prefix)
endforeach()

file(GLOB_RECURSE libraries RELATIVE ${first}/prefix
  ${first}/prefix/*/libzeley8.so.* ${first}/prefix/*/libzelmodel.so.* ${first}/prefix/*/libzelcore.so.*
  ${first}/prefix/*/zeley8.dll ${first}/prefix/*/zelmodel.dll ${first}/prefix/*/zelcore.dll)
foreach(library IN LISTS libraries)
  if(IS_SYMLINK ${first}/prefix/${library})
    continue()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${first}/prefix/${library} ${second}/prefix/${library}
                  RESULT_VARIABLE differ)
  if(differ)
    message(FATAL_ERROR "${library} differs between the builds in ${first} and ${second}")
  endif()
  message(STATUS "${library}: the same in both builds")
endforeach()
foreach(library zeley8 zelmodel zelcore)
  if(NOT libraries MATCHES "${library}")
    message(FATAL_ERROR "no shared ${library} installed: ${libraries}")
  endif()
endforeach()
