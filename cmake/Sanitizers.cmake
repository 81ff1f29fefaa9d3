# The checked heap and the sanitizer build.
#
# SOLVARINE_CHECKED_HEAP gives every private-heap block its own allocation of exactly its size, so
# an address sanitizer sees overflows and use after free in our objects; tests that depend on the
# slab layout skip themselves there. SOLVARINE_SANITIZE builds everything with AddressSanitizer
# and UndefinedBehaviorSanitizer, stopping at the first report, and implies the checked heap.
option(SOLVARINE_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(SOLVARINE_CHECKED_HEAP "Every private-heap block its own allocation with exact bounds" ${SOLVARINE_SANITIZE})

if(SOLVARINE_CHECKED_HEAP)
  add_compile_definitions(SOLVARINE_CHECKED_HEAP)
endif()

if(SOLVARINE_SANITIZE)
  set(sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${sanitize_flags})
  add_link_options(-fsanitize=address,undefined)
endif()
