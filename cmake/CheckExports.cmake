# cmake -DNM=<nm> -DLIBRARY=<lib> -DEXPECTED=<name;name> -P CheckExports.cmake
# Fails unless the names LIBRARY's dynamic symbol table defines are exactly EXPECTED (leaving out
# the names every library has, see DynamicNames.cmake).
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/DynamicNames.cmake)
dynamic_names(${LIBRARY} DEFINED names)
list(SORT names)
set(expected ${EXPECTED})
list(SORT expected)
if(NOT names STREQUAL expected)
  set(extra ${names})
  list(REMOVE_ITEM extra ${expected})
  set(missing ${expected})
  if(names)
    list(REMOVE_ITEM missing ${names})
  endif()
  list(LENGTH extra count)
  list(SUBLIST extra 0 20 shown)
  string(REPLACE ";" " " shown "${shown}")
  string(REPLACE ";" " " missing "${missing}")
  message(FATAL_ERROR "${LIBRARY} exports other names than ${EXPECTED}: ${count} more (${shown}); missing: ${missing}")
endif()
message(STATUS "${LIBRARY} exports exactly ${EXPECTED}")
