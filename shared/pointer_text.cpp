#include "shared/pointer_text.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>

std::string PointerText(const void* p) {
  char text[2 * sizeof(void*) + 1];
  std::snprintf(text, sizeof text, "%0*" PRIXPTR, static_cast<int>(2 * sizeof(void*)),
                reinterpret_cast<uintptr_t>(p));
  return text;
}
