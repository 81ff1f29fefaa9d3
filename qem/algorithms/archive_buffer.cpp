/*
 * Gives the owned block back to the heap it came from.
 */
#include "qem/algorithms/archive_buffer.h"

#include "velmar/memory/heap_manager.h"

ArchiveBuffer::~ArchiveBuffer() {
  if (block_) i_free(block_);
}
