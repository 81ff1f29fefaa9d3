# Our own code builds warning-free with these; set_project_warnings(target) applies them.
function(set_project_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()
