/*
 * Formats a pointer as zero-padded hexadecimal; the buffer allows two digits per byte plus the
 * terminator.
 */
#include "shared/pointer_text.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>

std::string PointerText(const void* p) {
  char text[2 * sizeof(void*) + 1];
  std::snprintf(text, sizeof text, "%08" PRIXPTR, reinterpret_cast<uintptr_t>(p));
  return text;
}
