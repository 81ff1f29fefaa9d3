/*
 * Turns a descriptor into one flat global memory block and back, so that it can be passed on
 * without its objects. The block has a fixed head followed by the entries, each made of two
 * NUL-terminated texts, a code and a saveable byte, with words stored low byte first. Writer and
 * reader must keep the same field order and sizes, because the reader accepts only a block whose
 * entries end exactly at the stated total.
 */
#include "qem/files/io_descriptor.h"

#include <cstring>
#include <string>

#include "platform/kernel/global_memory.h"
#include "velmar/containers/bounded_reader.h"
#include "velmar/errors/error_manager.h"

namespace {

constexpr char kRestoreSource[] = "IoDescriptor::GlobalRestore";
constexpr BYTE kLoadBit = 4, kSaveBit = 2, kThirdBit = 1;

void putWord(unsigned char*& at, ULONG w) {
  for (int b = 0; b < 4; ++b) *at++ = static_cast<unsigned char>(w >> (8 * b));
}

void putText(unsigned char*& at, const char* text) {
  size_t n = std::strlen(text) + 1;
  std::memcpy(at, text, n);
  at += n;
}

// A NUL-terminated text inside the block, or false.
bool readText(BoundedReader& in, std::string& text) {
  const void* nul = std::memchr(in.pos, 0, in.Left());
  if (!nul) return false;
  size_t n = static_cast<const uint8_t*>(nul) - in.pos;
  text.assign(reinterpret_cast<const char*>(in.pos), n);
  in.pos += n + 1;
  return true;
}

struct ReadEntry {
  std::string filter, extension;
  ULONG code = 0;
  BYTE saveable = 0;
};

bool refuse() {
  err_Declare(kRestoreSource, ERR_ERROR, kIoErrBlock, 0);
  return false;
}

}  // namespace

// A new descriptor starts with only its load flag on.
IoDescriptor::IoDescriptor(ULONG count)
    : count_(count < kIoMaxEntries ? count : kIoMaxEntries), subType_(0), loadFlag_(1), saveFlag_(0), thirdFlag_(0),
      reserved_(0) {}

HGLOBAL IoDescriptor::GlobalArchive() const {
  SIZE_T total = kIoBlockFixedBytes;
  // The 7 covers two NULs, the 4-byte code and the saveable byte. One entry with a 10-character
  // filter and a 3-character extension takes 20 bytes, giving a total of 17 + 20 = 37.
  for (ULONG k = 0; k < count_; ++k) total += entries_[k].filter.Length() + entries_[k].extension.Length() + 7;
  HGLOBAL block = GlobalAlloc(GMEM_FIXED, total);
  if (!block) return 0;
  auto* at = static_cast<unsigned char*>(GlobalLock(block));
  putWord(at, ULONG(total));
  putWord(at, count_);
  putWord(at, subType_);
  *at++ = BYTE((loadFlag_ ? kLoadBit : 0) | (saveFlag_ ? kSaveBit : 0) | (thirdFlag_ ? kThirdBit : 0));
  putWord(at, reserved_);
  for (ULONG k = 0; k < count_; ++k) {
    const IoEntry& e = entries_[k];
    putText(at, e.filter.Text() ? e.filter.Text() : "");
    putText(at, e.extension.Text() ? e.extension.Text() : "");
    putWord(at, e.code);
    *at++ = e.saveable ? 1 : 0;
  }
  GlobalUnlock(block);
  return block;
}

bool IoDescriptor::GlobalRestore(HGLOBAL block) {
  const void* data = block ? GlobalLock(block) : nullptr;
  if (!data) return refuse();
  BoundedReader in(data, GlobalSize(block));
  ULONG total = 0, count = 0, subType = 0, reserved = 0;
  BYTE flags = 0;
  bool ok = in.ReadU32(total) && in.ReadU32(count) && in.ReadU32(subType) && in.Read(&flags, 1) &&
            in.ReadU32(reserved) && count <= kIoMaxEntries && total <= GlobalSize(block) &&
            total >= kIoBlockFixedBytes;
  // Entries are read into locals first, so a block that fails halfway leaves the descriptor
  // unchanged.
  ReadEntry read[kIoMaxEntries];
  // GlobalSize may be larger than the size asked for, so the reader is cut to the stated total;
  // otherwise padding would fail the check that nothing is left over.
  if (ok) in.end = static_cast<const uint8_t*>(data) + total;
  for (ULONG k = 0; ok && k < count; ++k)
    ok = readText(in, read[k].filter) && readText(in, read[k].extension) && in.ReadU32(read[k].code) &&
         in.Read(&read[k].saveable, 1);
  ok = ok && in.Left() == 0;
  GlobalUnlock(block);
  if (!ok) return refuse();
  count_ = count;
  subType_ = subType;
  // The flags byte carries load as 4, save as 2 and third as 1, so 6 means load and save.
  loadFlag_ = flags & kLoadBit ? 1 : 0;
  saveFlag_ = flags & kSaveBit ? 1 : 0;
  thirdFlag_ = flags & kThirdBit ? 1 : 0;
  reserved_ = reserved;
  for (ULONG k = 0; k < count; ++k) {
    entries_[k].filter.Set(read[k].filter.c_str());
    entries_[k].extension.Set(read[k].extension.c_str());
    entries_[k].code = read[k].code;
    // Any nonzero byte becomes 1.
    entries_[k].saveable = read[k].saveable ? 1 : 0;
  }
  return true;
}
