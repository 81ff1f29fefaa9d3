/*
 * Presents one text that is stored in a name list, reached by list and position. A name either
 * holds a reference on its list, often a private one with a single entry, or borrows a shared
 * list; owned_ records which. Reads go through Text and changes through Set, so names on the same
 * list position see each other's changes. Archive and Restore carry the text and the list's base
 * index.
 */
#include "velmar/data/mv_name.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "velmar/errors/error_manager.h"
#include "velmar/memory/heap_manager.h"
#include "velmar/data/mv_names.h"

namespace {

const char kRestoreSource[] = "MvName::Restore (BoundedReader &)";

// Writes the low byte first on any machine: 0x01020304 becomes 04 03 02 01.
void putWord(unsigned char* at, ULONG value) {
  for (int b = 0; b < 4; ++b) at[b] = static_cast<unsigned char>(value >> (8 * b));
}

}  // namespace

MvName::MvName() : DataType(DT_MvName), owned_(0), list_(nullptr), position_(0) { bindPrivate(0); }

MvName::MvName(const char* text, unsigned) : MvName() { Set(text); }

MvName::MvName(MvName* other) : MvName() { Set(other ? other->Text() : nullptr); }

MvName::MvName(NStringChar* store, ULONG position, ULONG base)
    : DataType(DT_MvName), owned_(0), list_(nullptr), position_(0) {
  Init(new MvNames(store, base, true), position);
}

MvName::MvName(MvNames* list, ULONG position, bool shared)
    : DataType(DT_MvName), owned_(0), list_(nullptr), position_(0) {
  if (shared) {
    // No reference is taken here, so the list must outlive this name.
    list_ = list;
    position_ = position;
  } else {
    Init(list, position);
  }
}

MvName::MvName(const unsigned char*, BoundedReader& block) : MvName() { Restore(block); }

MvName::~MvName() { release(); }

void MvName::release() {
  // A borrowed list is only forgotten; releasing it would give up a reference this name never
  // took.
  if (owned_ && list_) list_->Release();
  list_ = nullptr;
  owned_ = 0;
}

void MvName::bindPrivate(ULONG base) { Init(new MvNames(1, base), 0); }

void MvName::Init(MvNames* list, ULONG position) {
  if (list) list->AddRef();  // before the old list goes, in case it is the same one
  release();
  list_ = list;
  position_ = position;
  owned_ = list ? 1 : 0;
}

const char* MvName::Text() const { return list_ ? list_->textAt(position_) : nullptr; }

bool MvName::Set(const char* text) { return list_ && list_->setAt(position_, text); }

bool MvName::Set(const char* text, ULONG length) {
  if (!text) return Set(nullptr);
  // Stops at length or at an earlier terminator, so text need not be terminated: "abcdef" with
  // length 3 sets "abc".
  return Set(std::string(text, strnlen(text, length)).c_str());
}

ULONG MvName::Length() const {
  const char* text = Text();
  return text ? ULONG(std::strlen(text)) : 0;
}

ULONG MvName::SizeOf() const { return Length() ? Length() + 1 : 0; }

bool MvName::Append(const char* text) {
  const char* old = Text();
  // The joined text is built in full before Set runs, so a name can be appended to itself.
  return Set((std::string(old ? old : "") + (text ? text : "")).c_str());
}

bool MvName::Append(char c) {
  const char text[2] = {c, '\0'};
  return Append(text);
}

bool MvName::Append(int number) { return Append(std::to_string(number).c_str()); }

bool MvName::isEqual(MvName* other) const {
  if (!other) return false;
  const char* a = Text();
  const char* b = other->Text();
  // A missing text equals an empty one.
  return std::strcmp(a ? a : "", b ? b : "") == 0;
}

NStringChar* MvName::SharedData(ULONG& position) const {
  position = position_;
  return list_ ? list_->SharedData() : nullptr;
}

void MvName::MakeSerialName(ULONG n) {
  std::string text = Text() ? Text() : "";
  // Cuts at the first semicolon so numbers do not pile up: "Flow;2" with n 5 becomes "Flow;5", and
  // with n 0 just "Flow".
  text = text.substr(0, text.find(';'));
  if (n != 0) text += ";" + std::to_string(n);
  Set(text.c_str());
}

ULONG MvName::GetArchiveSize() { return Length() + 1 + kNameArchiveHeaderBytes; }

unsigned char* MvName::Archive() {
  ULONG size;
  return Archive(size);
}

unsigned char* MvName::Archive(ULONG& size) {
  size = GetArchiveSize();
  auto* block = static_cast<unsigned char*>(i_malloc0(size, 0));
  if (!block) return nullptr;
  // Counts the terminator, so an empty name stores 1, the least that Restore accepts.
  ULONG textSize = Length() + 1;
  putWord(block, textSize);
  putWord(block + 4, list_ ? list_->GetBaseIndex() : 0);
  if (textSize > 1) std::memcpy(block + kNameArchiveHeaderBytes, Text(), textSize);
  return block;
}

bool MvName::Restore(BoundedReader& in) {
  const uint8_t* start = in.pos;
  ULONG textSize = 0, base = 0, reserved = 0;
  // The terminator must lie within textSize, or Set would read beyond the block.
  bool whole = in.ReadU32(textSize) && in.ReadU32(base) && in.ReadU32(reserved) && textSize >= 1 &&
               textSize <= in.Left() && std::memchr(in.pos, 0, textSize);
  if (!whole) {
    ULONG left = ULONG(in.end - start);
    in.pos = start;
    err_Declare(kRestoreSource, ERR_ERROR, kNameErrBlock, 2, ERR_PARAM_UNSIGNED, unsigned(textSize),
                ERR_PARAM_UNSIGNED, unsigned(left));
    return false;
  }
  const char* text = reinterpret_cast<const char*>(in.pos);
  // Reached only once the block has passed its checks. The name leaves any shared list here, so
  // restoring it does not alter that list.
  bindPrivate(base);
  Set(text);
  // Steps by the stored size, not the text's length, so bytes after an early terminator are
  // skipped too.
  in.pos += textSize;
  return true;
}
