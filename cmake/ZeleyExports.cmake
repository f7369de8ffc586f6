# SPDX-License-Identifier: BSD-3-Clause
# SPDX-FileCopyrightText: the zeley8 authors
# The exports of a library, read from its header: the names it declares
# with its export macro, one declaration starting a line
# (`ZEL_API zelResult zelsCRC16_8u(...`).  Sorted.
function(zel_exported_names header macro out_var)
  file(STRINGS ${header} declarations REGEX "^${macro} ")
  set(names "")
  foreach(declaration IN LISTS declarations)
    if(declaration MATCHES "([A-Za-z_][A-Za-z0-9_]*)\\(")
      list(APPEND names ${CMAKE_MATCH_1})
    endif()
  endforeach()
  list(SORT names)
  set(${out_var} ${names} PARENT_SCOPE)
endfunction()
