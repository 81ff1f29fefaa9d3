/*
 * Answers a null block of size 0, so nothing is stored.
 */
#include "velmar/data/scalar.h"

unsigned char* Scalar::Archive(ULONG& size) {
  size = 0;
  return nullptr;
}
