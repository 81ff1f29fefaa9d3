/*
 * Converts the project file header to and from seven 32-bit words, which both directions must keep
 * in the same order.
 */
#include "qem/files/slv_file_header.h"

#include <initializer_list>

#include "velmar/containers/bounded_reader.h"
#include "velmar/memory/heap_manager.h"

namespace {

void putWord(unsigned char*& at, ULONG w) {
  for (int b = 0; b < 4; ++b) *at++ = static_cast<unsigned char>(w >> (8 * b));
}

}  // namespace

unsigned char* SlvFileHeader::Archive() {
  version = kSlvVersion;
  auto* block = static_cast<unsigned char*>(i_malloc(kSlvHeaderBytes, 0));
  if (!block) return nullptr;
  unsigned char* at = block;
  for (ULONG w : {ULONG(tocPage), numX, numClass, numY, kSlvMagic, version, reserved}) putWord(at, w);
  return block;
}

bool SlvFileHeader::Restore(const unsigned char* block, ULONG size) {
  BoundedReader in(block, size);
  ULONG w[7];
  // All words are read before any field is set, so a short block changes nothing.
  for (ULONG& word : w)
    if (!in.ReadU32(word)) return false;
  tocPage = LONG(w[0]);
  numX = w[1];
  numClass = w[2];
  numY = w[3];
  // Without the magic, the page and counts are still taken.
  bool magic = w[4] == kSlvMagic;
  version = magic ? w[5] : 0;
  reserved = magic ? w[6] : 0;
  return true;
}
