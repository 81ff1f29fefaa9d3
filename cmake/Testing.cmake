find_package(GTest REQUIRED)
find_package(benchmark QUIET)
include(GoogleTest)

# add_gtest(name SOURCES ... LIBS ...): one GoogleTest executable, registered with CTest.
function(add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} testing GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  set_project_warnings(${name})
  # Under the sanitizers the checks are what count: test units are not optimised, which takes a
  # third off their compile time; the code under test keeps its own level.
  if(SOLVARINE_SANITIZE)
    target_compile_options(${name} PRIVATE -O0)
  endif()
  # Components come from the build's registry file; the configuration folder is an empty one of
  # the build tree, so no installed settings reach a test.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES
    ENVIRONMENT "MORVENHALE_REGISTRY=${CMAKE_BINARY_DIR}/registry.dat"
    ENVIRONMENT_MODIFICATION "MORVENHALE_CONFIG=set:${CMAKE_BINARY_DIR}/test-config")
endfunction()

# add_gbench(name SOURCES ... LIBS ...): one Google Benchmark executable, run by scripts/bench.
# The sanitizer tree runs the tests only, so it builds no benchmark.
function(add_gbench name)
  if(NOT benchmark_FOUND OR SOLVARINE_SANITIZE)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  set_project_warnings(${name})
  set_property(GLOBAL APPEND PROPERTY SOLVARINE_BENCHMARKS ${name})
  # `benchmarks` builds every benchmark and what it needs, without the tests.
  if(NOT TARGET benchmarks)
    add_custom_target(benchmarks)
  endif()
  add_dependencies(benchmarks ${name})
endfunction()
