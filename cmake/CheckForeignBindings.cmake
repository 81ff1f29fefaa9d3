# cmake -DNM=<nm> -DLIBRARY=<lib> -DOTHERS=<lib;lib> -P CheckForeignBindings.cmake
# Fails when a name LIBRARY leaves for the dynamic linker to bind is defined by one of OTHERS. A
# process that loads OTHERS first would bind LIBRARY's call to their definition, not to the one
# LIBRARY was linked against.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/DynamicNames.cmake)

dynamic_names(${LIBRARY} UNDEFINED needed)
list(LENGTH needed count)
if(count EQUAL 0)
  message(FATAL_ERROR "${LIBRARY} needs nothing: the listing was not read")
endif()
set(clashes)
foreach(other IN LISTS OTHERS)
  dynamic_names(${other} DEFINED theirs)
  foreach(name IN LISTS needed)
    if(name IN_LIST theirs)
      list(APPEND clashes "${name} (defined in ${other})")
    endif()
  endforeach()
endforeach()
if(clashes)
  list(LENGTH clashes total)
  list(SUBLIST clashes 0 20 shown)
  string(REPLACE ";" "\n  " text "${shown}")
  message(FATAL_ERROR "${LIBRARY} needs ${total} names another library defines:\n  ${text}")
endif()
message(STATUS "${count} names ${LIBRARY} needs, none defined by ${OTHERS}")
