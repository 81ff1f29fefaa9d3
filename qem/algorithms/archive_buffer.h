#pragma once
// An archive block handed across the library interface together with its size; the buffer owns
// the block and frees it when it goes.
#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "velmar/data/ref_class.h"

class QEM_API ArchiveBuffer : public RefClass {
 public:
  // Takes the block (from i_malloc; null for none).
  ArchiveBuffer(ULONG size, unsigned char* block) : size_(block ? size : 0), block_(block) {}
  ~ArchiveBuffer() override;
  ArchiveBuffer(const ArchiveBuffer&) = delete;
  ArchiveBuffer& operator=(const ArchiveBuffer&) = delete;

  ULONG GetSize() const { return size_; }
  unsigned char* GetBlock() const { return block_; }

 private:
  ULONG size_;
  unsigned char* block_;
};
