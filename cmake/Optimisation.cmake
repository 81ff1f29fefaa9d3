# The optimisation policy in one place: the release flags, and the hot kernels that get more.
#
# The default build is optimised with debug info and without assertions: Eigen's assertions
# alone cost its kernels 1.3 to 3 times. The sanitizer build keeps assertions on.
if(SOLVARINE_SANITIZE)
  # Optimised enough for the suite to run in reasonable time, assertions on. Line tables are
  # all a sanitizer report needs; full debug information doubles the cost of Eigen-heavy units.
  set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O1 -g1")
  set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O1 -g1")
else()
  set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O2 -g1 -DNDEBUG")
  set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O2 -g1 -DNDEBUG")
endif()

# A kernel source that earns -O3 and a wider-vector clone of its loops where the processor has
# one; neither changes a result, as no multiply and add are contracted.
function(optimise_kernel_sources target)
  foreach(source IN LISTS ARGN)
    set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS
      "-O3;-ffp-contract=off")
  endforeach()
  target_compile_definitions(${target} PRIVATE
    "SOLVARINE_KERNEL=__attribute__((target_clones(\"avx2\",\"default\")))")
endfunction()
