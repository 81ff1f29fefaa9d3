#pragma once
// The fixed 28-byte header object on page 0 of a project file: the first page of the table of
// contents, the X, class and Y counts of the main data, the magic, the format version and a
// reserved word. A file without the magic is read as version 0.
#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "velmar/data/ref_class.h"

constexpr ULONG kSlvHeaderBytes = 28;
constexpr ULONG kSlvMagic = 0x1D4A87FB;
constexpr ULONG kSlvVersion = 2;

class QEM_API SlvFileHeader : public RefClass {
 public:
  SlvFileHeader() = default;

  // A new block of kSlvHeaderBytes from i_malloc (the caller frees it), null without memory; the
  // version becomes the current one first.
  unsigned char* Archive();
  // False, header unchanged, when the block is shorter than the header.
  bool Restore(const unsigned char* block, ULONG size);

  ULONG version = kSlvVersion;
  LONG tocPage = -1;
  ULONG numX = 0;
  ULONG numClass = 0;
  ULONG numY = 0;
  ULONG reserved = 0;
};
