# Component libraries: texts built into them, and their registration in the build's registry file.
#
# add_component(name SOURCES ... [TEXT file SYMBOL name] CONTRACT header CLASS name... DESCRIPTION text)
#   builds the in-process component library <name> (hidden symbols; it exports its entry points
#   itself) and registers it, under each class id that the contract header in interfaces/ declares
#   as `constexpr CLSID <CLASS> = {...}` (a library serving several classes names them all, its
#   DllGetClassObject serving a table), at HKEY_CLASSES_ROOT\CLSID\{id}\InprocServer32 in
#   the build's registry file, which the tests and scripts read, so nothing is installed to run them.
# The registry file is ${CMAKE_BINARY_DIR}/registry.dat; cmake/Testing.cmake points the tests at it.

function(embed_text_file target input symbol)
  get_filename_component(base ${input} NAME_WE)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${base}_embedded.cpp)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DSYMBOL=${symbol}
            -P ${CMAKE_SOURCE_DIR}/cmake/EmbedText.cmake
    DEPENDS ${input} ${CMAKE_SOURCE_DIR}/cmake/EmbedText.cmake
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()

# The registry text {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX} of a class id declared in a contract
# header, so the id is written in one place only.
function(clsid_from_contract out header class)
  file(READ ${CMAKE_SOURCE_DIR}/${header} text)
  if(NOT text MATCHES "CLSID ${class} = ({[^;]*});")
    message(FATAL_ERROR "${header} declares no class id ${class}")
  endif()
  string(REGEX MATCHALL "0x[0-9A-Fa-f]+" numbers "${CMAKE_MATCH_1}")
  list(LENGTH numbers count)
  if(NOT count EQUAL 11)
    message(FATAL_ERROR "${header}: the class id ${class} is not eleven numbers")
  endif()
  set(widths 8 4 4 2 2 2 2 2 2 2 2)
  set(parts)
  foreach(number width IN ZIP_LISTS numbers widths)
    string(SUBSTRING "${number}" 2 -1 part)
    string(LENGTH "${part}" len)
    math(EXPR pad "${width} - ${len}")
    if(pad GREATER 0)
      string(REPEAT "0" ${pad} zeros)
      set(part "${zeros}${part}")
    endif()
    string(TOUPPER "${part}" part)
    list(APPEND parts "${part}")
  endforeach()
  list(GET parts 0 a)
  list(GET parts 1 b)
  list(GET parts 2 c)
  list(SUBLIST parts 3 2 d)
  list(SUBLIST parts 5 6 e)
  string(JOIN "" d ${d})
  string(JOIN "" e ${e})
  set(${out} "{${a}-${b}-${c}-${d}-${e}}" PARENT_SCOPE)
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${header})
endfunction()

function(add_component name)
  cmake_parse_arguments(ARG "" "TEXT;SYMBOL;CONTRACT;DESCRIPTION" "SOURCES;CLASS" ${ARGN})
  if(NOT ARG_CLASS)
    message(FATAL_ERROR "add_component(${name}) names no CLASS")
  endif()
  add_library(${name} SHARED ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE platform)
  set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden)
  # Hidden visibility leaves what headers mark as exported (the platform's interfaces) and template
  # instances visible; the version script keeps the library to its entry points.
  set(exports ${CMAKE_SOURCE_DIR}/cmake/component_exports.map)
  target_link_options(${name} PRIVATE "LINKER:--version-script=${exports}")
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${exports})
  set_project_warnings(${name})
  if(ARG_TEXT)
    embed_text_file(${name} ${ARG_TEXT} ${ARG_SYMBOL})
  endif()
  foreach(class IN LISTS ARG_CLASS)
    clsid_from_contract(clsid ${ARG_CONTRACT} ${class})
    set_property(GLOBAL APPEND PROPERTY SOLVARINE_COMPONENTS "${name}|${clsid}|${ARG_DESCRIPTION}")
  endforeach()
endfunction()

# Bytes the registry file writes as %XX.
function(_registry_escape out text)
  string(REPLACE "%" "%25" text "${text}")
  string(REPLACE "\t" "%09" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Runs once the whole tree is configured: one registry file with every component added.
function(write_component_registry)
  get_property(components GLOBAL PROPERTY SOLVARINE_COMPONENTS)
  set(content "MORVENHALE-REGISTRY 1\n")
  foreach(entry IN LISTS components)
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 target)
    list(GET fields 1 clsid)
    list(GET fields 2 description)
    _registry_escape(description "${description}")
    string(APPEND content
      "K\tHKEY_CLASSES_ROOT\\CLSID\\${clsid}\n"
      "V\t\t1\t${description}%00\n"
      "K\tHKEY_CLASSES_ROOT\\CLSID\\${clsid}\\InprocServer32\n"
      "V\t\t1\t$<TARGET_FILE:${target}>%00\n"
      "V\tThreadingModel\t1\tApartment%00\n")
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/registry.dat CONTENT "${content}")
endfunction()

cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL write_component_registry)
