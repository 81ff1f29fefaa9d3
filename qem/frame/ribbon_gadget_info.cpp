/*
 * Holds reference-counted descriptions of ribbon buttons and separators in a growable buffer of
 * records. Each description owns copies of its texts, and each record holds one reference on its
 * description plus a sort precedence, so a description can be shared or outlive the buffer.
 */
#include "qem/frame/ribbon_gadget_info.h"

#include <cstring>

#include "velmar/memory/heap_manager.h"

namespace {

char* copyText(const char* text) {
  if (!text) return nullptr;
  size_t n = std::strlen(text);
  auto* copy = static_cast<char*>(i_malloc(static_cast<ULONG>(n + 1), 0));
  if (copy) std::memcpy(copy, text, n + 1);
  return copy;
}

void freeText(char*& text) {
  if (text) i_free(text);
  text = nullptr;
}

// Answers 1 only when the left precedence is strictly greater: 5 against 3 gives 1, while 3
// against 5 and 4 against 4 give 0.
int laterIsSmaller(_RGP** a, _RGP** b) { return (*b)->precedence < (*a)->precedence ? 1 : 0; }

}  // namespace

RibbonGadgetInfo::RibbonGadgetInfo(HINSTANCE module, const char* bitmapName, const char* verb, int enabled,
                                   int repeat, unsigned dropClass)
    : kind_(RGK_Button),
      module_(module),
      bitmapName_(copyText(bitmapName)),
      verb_(copyText(verb)),
      enabled_(enabled),
      repeat_(repeat),
      dropClass_(dropClass) {}

RibbonGadgetInfo::RibbonGadgetInfo(int width) : kind_(RGK_Separator), width_(width) {}

RibbonGadgetInfo::~RibbonGadgetInfo() {
  freeText(bitmapName_);
  freeText(verb_);
  freeText(hintText_);
}

void RibbonGadgetInfo::SetHintText(const char* text) {
  // Copying before freeing lets a caller pass the current hint text itself.
  char* copy = copyText(text);
  freeText(hintText_);
  hintText_ = copy;
}

RibbonGadgetInfoBuf::~RibbonGadgetInfoBuf() {
  for (UINT i = 0; i < Size(); ++i) {
    _RGP* entry = items_[i];
    if (!entry) continue;
    if (entry->info) entry->info->Release();
    delete entry;
  }
}

void RibbonGadgetInfoBuf::Add(RibbonGadgetInfo* info, unsigned precedence) {
  if (!info) return;
  UINT n = Size();
  // The reference is taken only after the buffer has grown, so a failed resize leaves the count
  // unchanged.
  if (!Resize(n + 1)) return;
  info->AddRef();
  items_[n] = new _RGP{info, precedence};
}

void RibbonGadgetInfoBuf::Remove(unsigned index) {
  UINT n = Size();
  if (index >= n) return;
  // Removing index 1 of a, b, c, d leaves a, d, c, so a sorted buffer may need Sort again
  // afterwards.
  if (index != n - 1) {
    _RGP* held = items_[index];
    items_[index] = items_[n - 1];
    items_[n - 1] = held;
  }
  _RGP* last = items_[n - 1];
  if (last->info) last->info->Release();
  delete last;
  Resize(n - 1);
}

RibbonGadgetInfo* RibbonGadgetInfoBuf::Get(unsigned index) {
  return index < Size() && items_[index] ? items_[index]->info : nullptr;
}

ULONG RibbonGadgetInfoBuf::GetPrecedence(unsigned index) {
  return index < Size() && items_[index] ? items_[index]->precedence : 0;
}

void RibbonGadgetInfoBuf::Sort() { Buffer<_RGP*>::Sort(laterIsSmaller); }
