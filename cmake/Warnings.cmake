# Our own code builds warning-free with these; set_project_warnings(target) applies them.
# CI (and anyone who asks with -DSOLVARINE_WERROR=ON) turns every warning into an error.
option(SOLVARINE_WERROR "Treat warnings as errors" OFF)

function(set_project_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(SOLVARINE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# A library of ours: hidden symbols, so only what its headers mark for export is seen.
function(set_library_visibility target)
  set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden)
endfunction()
