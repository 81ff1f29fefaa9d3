#pragma once
// The colour-sequence archive that crosses to the multi-curve view server: five words (slot
// count n, base index, growth step, total, the further setting), then the n colours, 20 + 4n
// bytes little-endian.
#include "ondrel/ondrel_api.h"
#include "velmar/data/color_buffer.h"

namespace ondrel {

constexpr ULONG kColorArchiveHeaderBytes = 20;

ONDREL_API ULONG GetArchiveSize(const ColorBuffer& colours);
// A new block of the private heap, freed with FreeArchive; size is set to its bytes. Null when
// the block would pass 4 GB or cannot be had.
ONDREL_API unsigned char* Archive(const ColorBuffer& colours, ULONG& size);
ONDREL_API void FreeArchive(unsigned char* block);
// Fills colours from the block (its header decides the slots, base, step and setting; a total
// beyond the slots is cut to them) and answers the position just past the block.
ONDREL_API const unsigned char* Restore(ColorBuffer*& colours, const unsigned char* block);

}  // namespace ondrel
