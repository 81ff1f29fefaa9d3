/*
 * Gives the number no archive form: null block, size zero.
 */
#include "velmar/data/ulong.h"

Ulong::~Ulong() {}

unsigned char* Ulong::Archive(ULONG& size) {
  size = 0;
  return nullptr;
}
