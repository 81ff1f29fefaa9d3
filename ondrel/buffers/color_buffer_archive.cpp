/*
 * Flattens a colour sequence into a byte block and rebuilds one from it. Archive and Restore keep
 * the same word order and go through put and get, which shift single bytes, so the layout does not
 * depend on the host. Both raise the total to the slot count while walking the slots and set the
 * real total last.
 */
#include "ondrel/buffers/color_buffer_archive.h"

#include <cstring>

#include "velmar/memory/heap_manager.h"

namespace ondrel {
namespace {

void put(unsigned char* at, ULONG v) {
  for (int b = 0; b < 4; ++b) at[b] = static_cast<unsigned char>(v >> (8 * b));
}

ULONG get(const unsigned char* at) {
  return ULONG(at[0]) | ULONG(at[1]) << 8 | ULONG(at[2]) << 16 | ULONG(at[3]) << 24;
}

}  // namespace

ULONG GetArchiveSize(const ColorBuffer& colours) { return kColorArchiveHeaderBytes + 4 * colours.Size(); }

unsigned char* Archive(const ColorBuffer& colours, ULONG& size) {
  ColorBuffer& c = const_cast<ColorBuffer&>(colours);
  uint64_t bytes = kColorArchiveHeaderBytes + 4 * uint64_t(c.Size());
  // 20 + 4n passes 32 bits from n = 1073741819 on, so the sum is made in 64.
  if (bytes > 0xFFFFFFFFu) return nullptr;
  auto* block = static_cast<unsigned char*>(i_malloc(static_cast<ULONG>(bytes), 0));
  if (!block) return nullptr;
  size = static_cast<ULONG>(bytes);
  // A negative base survives the unsigned word: -1 is stored as FF FF FF FF and cast back in
  // Restore.
  const ULONG header[5] = {c.Size(), static_cast<ULONG>(c.GetBaseIndex()), c.GetGrowthStep(), c.GetTotal(),
                           c.GetUserValue()};
  for (int w = 0; w < 5; ++w) put(block + 4 * w, header[w]);
  // The slots beyond the total are written too: the count word says how many follow.
  UINT total = c.GetTotal();
  c.SetTotal(c.Size());
  for (ULONG k = 0; k < c.Size(); ++k) put(block + 20 + 4 * k, c[k]);
  // The caller's object was changed through the const_cast, so its own total must be back before
  // returning.
  c.SetTotal(total);
  return block;
}

void FreeArchive(unsigned char* block) {
  if (block) i_free(block);
}

const unsigned char* Restore(ColorBuffer*& colours, const unsigned char* block) {
  ULONG n = get(block), base = get(block + 4), step = get(block + 8), total = get(block + 12);
  ULONG setting = get(block + 16);
  // The pointer passed in is overwritten, not released; the new object is the caller's.
  colours = new ColorBuffer(n, static_cast<INT>(base), step, setting);
  colours->SetTotal(colours->Size());
  for (ULONG k = 0; k < colours->Size(); ++k) (*colours)[k] = get(block + 20 + 4 * k);
  colours->SetTotal(total < colours->Size() ? total : colours->Size());
  return block + kColorArchiveHeaderBytes + 4 * uint64_t(n);
}

}  // namespace ondrel
