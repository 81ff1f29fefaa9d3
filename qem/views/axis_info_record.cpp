// The axis record's settings through the handle, and the handle's log entries. Every accessor
// reaches the record through AxisInfo; without one it changes nothing.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "qem/views/axis_info.h"
#include "shared/axis_info_tr.h"
#include "shared/n_mark.h"
#include "shared/n_string.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/error_manager.h"

namespace {

// Map items and names the log shows at most.
constexpr ULONG kLoggedItems = 15;

// A bitmap over the held marks with their stored base, one reference for the caller.
DataBitmap* bitmapOver(TagRef* marks, ULONG base) {
  if (!marks) return nullptr;
  // The cast is unchecked, so marks must really be an NMark; the callers pass what the record's
  // exclusion getters return.
  DataBitmap* bits = new DataBitmap(static_cast<NMark*>(marks), base, true);
  if (bits) bits->AddRef();
  return bits;
}

std::string formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats in two passes, first to measure and then to write, so the length has no fixed limit. A
// format error or an empty result gives an empty string.
std::string formatted(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  // The first pass uses up args, so the second needs its own copy.
  va_copy(again, args);
  int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  // The extra byte is for the terminator, which lands on the string's own. "%u:%u " with 3 and 12
  // measures 5, and the call is given room for 6.
  if (n > 0) std::vsnprintf(&out[0], out.size() + 1, format, again);
  va_end(again);
  return out;
}

}  // namespace

// A 0 may be the stored value or mean that no record could be reached. Even this read can add a
// node and a record to the store, because AxisInfo makes them when the handle holds none.
ULONG MvAxisInfo::AxisDimensionFull() {
  AxisInfoTR* r = AxisInfo();
  return r ? r->AxisDimensionFull() : 0;
}

ULONG MvAxisInfo::AxisDimensionRestricted() {
  AxisInfoTR* r = AxisInfo();
  return r ? r->AxisDimensionRestricted() : 0;
}

// Gives no sign of failure: without a record the value is dropped.
void MvAxisInfo::AxisDimensionRestrictedSet(ULONG n) {
  if (AxisInfoTR* r = AxisInfo()) r->AxisDimensionRestrictedSet(n);
}

ULONG MvAxisInfo::AxisRelation() {
  AxisInfoTR* r = AxisInfo();
  return r ? r->AxisRelation() : 0;
}

void MvAxisInfo::AxisRelationSet(ULONG relation) {
  if (AxisInfoTR* r = AxisInfo()) r->AxisRelationSet(relation);
}

ULONG MvAxisInfo::AxisTickType() {
  AxisInfoTR* r = AxisInfo();
  return r ? r->AxisTickType() : 0;
}

void MvAxisInfo::AxisTickTypeSet(ULONG type) {
  if (AxisInfoTR* r = AxisInfo()) r->AxisTickTypeSet(type);
}

// The getter fills base through its reference, so it has to run before bitmapOver reads base.
// Without a record the result is null.
DataBitmap* MvAxisInfo::ClassExclusionsGenRef() {
  AxisInfoTR* r = AxisInfo();
  ULONG base = 0;
  TagRef* marks = r ? r->ClassExclusionsRef(base) : nullptr;
  return bitmapOver(marks, base);
}

// Store and base index are handed over together, and null bits become a null store with base 0.
// False also covers the case of no record.
bool MvAxisInfo::ClassExclusionsShareContents(DataBitmap* bits) {
  AxisInfoTR* r = AxisInfo();
  return r && r->ClassExclusionsShare(bits ? bits->Store() : nullptr, bits ? bits->GetBaseIndex() : 0);
}

DataBitmap* MvAxisInfo::DataSubsetExclusionsGenRef() {
  AxisInfoTR* r = AxisInfo();
  ULONG base = 0;
  TagRef* marks = r ? r->DataSubsetExclusionsRef(base) : nullptr;
  return bitmapOver(marks, base);
}

bool MvAxisInfo::DataSubsetExclusionsShareContents(DataBitmap* bits) {
  AxisInfoTR* r = AxisInfo();
  return r && r->DataSubsetExclusionsShare(bits ? bits->Store() : nullptr, bits ? bits->GetBaseIndex() : 0);
}

DataBitmap* MvAxisInfo::UserExclusionsGenRef() {
  AxisInfoTR* r = AxisInfo();
  ULONG base = 0;
  TagRef* marks = r ? r->UserExclusionsRef(base) : nullptr;
  return bitmapOver(marks, base);
}

bool MvAxisInfo::UserExclusionsShareContents(DataBitmap* bits) {
  AxisInfoTR* r = AxisInfo();
  return r && r->UserExclusionsShare(bits ? bits->Store() : nullptr, bits ? bits->GetBaseIndex() : 0);
}

// Like the bitmaps, but over the record's names. The caller must release the list, as LogAxisInfo
// does.
MvNames* MvAxisInfo::NamesGenRef() {
  AxisInfoTR* r = AxisInfo();
  ULONG base = 0;
  NStringChar* names = r ? r->NamesRef(base) : nullptr;
  if (!names) return nullptr;
  MvNames* list = new MvNames(names, base, true);
  if (list) list->AddRef();
  return list;
}

bool MvAxisInfo::NamesShareContents(MvNames* names) {
  AxisInfoTR* r = AxisInfo();
  return r && r->NamesShare(names ? names->SharedData() : nullptr, names ? names->GetBaseIndex() : 0);
}

// The first word is the count, so 2, 5, 9 stands for a map of two entries, 5 and 9.
bool MvAxisInfo::IndexMapCopy(const ULONG* words) {
  AxisInfoTR* r = AxisInfo();
  return r && r->IndexMapCopy(words);
}

// Answers -1 when there is no record, so that it is not taken for an entry of 0.
LONG MvAxisInfo::IndexMapGet(ULONG position) {
  AxisInfoTR* r = AxisInfo();
  return r ? r->IndexMapGet(position) : -1;
}

const char* MvAxisInfo::IndexMapNameRef(ULONG position) {
  AxisInfoTR* r = AxisInfo();
  return r ? r->IndexMapNameRef(position) : nullptr;
}

// Here -1 tells a missing record from an empty map; LogAxisInfo counts both as 0 items.
LONG MvAxisInfo::IndexMapNumElements() {
  AxisInfoTR* r = AxisInfo();
  return r ? r->IndexMapNumElements() : -1;
}

bool MvAxisInfo::IndexMapResizeInitIdx(ULONG n) {
  AxisInfoTR* r = AxisInfo();
  return r && r->IndexMapResizeInitIdx(n);
}

// Writes the entries one after another and hands back the names and bitmap references it takes. A
// null text is simply left out of the first line.
void MvAxisInfo::LogAxisInfo(const char* text) {
  static const char* const kinds[] = {"No Axis found", "CurveAxis", "DataAxis"};
  // The answer of SvNodeName serves as the index, so the texts must stay in the order of
  // AxisNodeName.
  const char* kind = kinds[SvNodeName()];
  LONG count = IndexMapNumElements();
  ULONG items = count > 0 ? static_cast<ULONG>(count) : 0;
  std::string map;
  // Positions in the map count from 1. A map of 40 entries still reports 40 items but lists only
  // the first 15.
  for (ULONG k = 1; k <= items && k <= kLoggedItems; ++k)
    map += formatted("%u:%u ", k, static_cast<unsigned>(IndexMapGet(k)));
  int relation = static_cast<int>(AxisRelation());
  std::string line = text ? formatted("%s %s #MapItems:%u  %s  AR=%i", text, kind, items, map.c_str(), relation)
                          : formatted("%s #MapItems:%u  %s  AR=%i", kind, items, map.c_str(), relation);
  err_PostMessage(line.c_str());

  MvNames* names = NamesGenRef();
  // The log shows this capped number, so 15 can stand for a longer list.
  ULONG shown = names ? std::min(names->Size(), kLoggedItems) : 0;
  std::string list;
  for (ULONG k = 0; k < shown; ++k) {
    // Names are addressed from the list's base index: with base 1 the first is asked for, and
    // logged, as 1.
    const char* name = names->Ref(k + names->GetBaseIndex());
    list += formatted("%i:%s ", static_cast<int>(k + names->GetBaseIndex()), name ? name : "");
  }
  if (names) names->Release();
  err_PostMessage(formatted("#axNames:%u  %s", shown, list.c_str()).c_str());

  DataBitmap* user = UserExclusionsGenRef();
  char title[] = "UserExclusionsGenRef in AxInfo";
  if (user) {
    user->LogNMark(title);
    user->Release();
  } else {
    err_PostMessage("NULL UserExclusionsGenRef in AxInfo");
  }
}
