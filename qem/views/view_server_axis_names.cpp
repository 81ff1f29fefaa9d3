// The axis label texts of the scatter views and the number tags of axis names. Names come from
// imported data, so every text is read and written cut at the field it goes into.
#include <cstdlib>
#include <string>
#include <vector>

#include "qem/views/view_info.h"
#include "qem/views/view_server.h"
#include "qem/workspace/block_functions.h"
#include "shared/n_string.h"
#include "shared/n_vector_int.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"

namespace {

// The limits count characters without a terminator and are passed to bounded, which cuts longer
// texts and does not reject them.
constexpr ULONG kSelectionNameChars = 271;
constexpr ULONG kSelectionNumberChars = 11;
constexpr ULONG kTaggedNameChars = 255;
constexpr ULONG kRetaggedNameChars = 1023;
constexpr ULONG kLabelNames = 1;
constexpr ULONG kLabelNumbers = 2;

std::string bounded(const char* text, ULONG chars) {
  // A null text becomes an empty string, so callers can pass on a lookup that found nothing.
  std::string out(text ? text : "");
  if (out.size() > chars) out.resize(chars);
  return out;
}

// The text at position k of a map; false outside it.
bool mapEntry(NVectorInt* map, ULONG k, LONG& value) {
  // The position is unsigned, so one that wrapped below zero is huge and fails this test too.
  if (!map || k >= map->NumElements()) return false;
  value = map->Get(k);
  return true;
}

// The label of an axis at 1-based column position i; the label stays when nothing is there.
void axisLabel(ViewInfo* view, NVectorInt* map, ULONG labelType, ULONG i, std::string& label) {
  LONG c = 0;
  if (view->OriginalData()) {
    if (!mapEntry(map, i - 1, c)) return;
    if (labelType == kLabelNumbers) {
      label = std::to_string(c);
      return;
    }
    MvNames* names = qemGetMainVarNames();
    // The map holds column numbers counted from 0, and the base index shifts them to the table's
    // own counting: with base 1, column 0 reads entry 1. A negative column gives no name.
    const char* name = names && c >= 0 ? names->Ref(static_cast<ULONG>(c) + names->GetBaseIndex()) : nullptr;
    if (name) label = name;
  } else if (labelType == kLabelNumbers) {
    if (mapEntry(map, i - 1, c)) label = std::to_string(c);
  } else if (NStringChar* names = view->AxisNamesXRef()) {
    // Outside the original data the names come from the view's own list, indexed by the axis
    // position directly and not through the map.
    if (i - 1 < names->DimensionSize(0))
      if (const char* name = names->Ref(i - 1)) label = name;
  }
}

std::string namesLabel(ViewInfo* view) {
  switch (view->NamesTypeY()) {
    case LNT_Variables: return "Variable";
    case LNT_Samples: return "Sample";
    default: {
      const char* other = view->AxisLabelYOther_Ref();
      return other && *other ? other : "Other";
    }
  }
}

}  // namespace

NStringChar* ViewServer::GenAxisLabelNames(ULONG labelType, bool threeD) {
  ViewInfo* view = ViewInfoRef();
  if (!view) return nullptr;
  std::vector<ULONG> axes = threeD ? std::vector<ULONG>{view->IdxAxisXSpnr(), view->IdxAxisYSpnr(),
                                                        view->IdxAxisZSpnr()}
                                   : std::vector<ULONG>{view->IdxAxisXScat(), view->IdxAxisYScat()};
  std::string first = labelType == kLabelNames ? namesLabel(view) : "Index";
  // The map is made for the current exclusion set before it is fetched on the next line; keep the
  // two in this order.
  view->ColumnIndexMapShowable_Make(GetHEXCLUDE());
  NVectorInt* map = view->ColumnIndexMapShowable_Ref();
  NStringChar* labels = new NStringChar(1, static_cast<ULONG>(axes.size()));
  if (!labels) return nullptr;
  for (ULONG k = 0; k < axes.size(); ++k) {
    std::string label = first;
    // Position 0 keeps the general label, such as "Variable" or "Index". The "no record" position
    // 0xFFFFFFFF becomes 0xFFFFFFFE after the subtraction, falls outside the map or list, and
    // keeps that label too.
    if (axes[k] != 0) axisLabel(view, map, labelType, axes[k], label);
    labels->Set(bounded(label.c_str(), kAxisLabelChars).c_str(), k);
  }
  return labels;
}

// The selection's text carries the entry number after its first colon, and that entry has the part
// from its first '@' replaced. With selection "Axis:3", entry 3 "abc@1" and n = 2, entry 3 becomes
// "abc@2". A selection without a colon or an entry without an '@' leaves the names alone.
void ViewServer::TagAxisName(MvNames* names, MvName* selection, ULONG n) {
  if (!names || !selection) return;
  std::string name = bounded(selection->Text(), kSelectionNameChars);
  size_t colon = name.find(':');
  if (colon == std::string::npos) return;
  std::string number = bounded(name.c_str() + colon + 1, kSelectionNumberChars);
  ULONG k = static_cast<ULONG>(std::strtoul(number.c_str(), nullptr, 10));
  std::string entry = bounded(names->Ref(k), kTaggedNameChars);
  size_t at = entry.find('@');
  if (at == std::string::npos) return;
  std::string tagged = entry.substr(0, at) + "@" + std::to_string(n);
  names->Set(k, bounded(tagged.c_str(), kTaggedNameChars).c_str());
}

bool ViewServer::RetagAxisNames(MvNames* names, ULONG n) {
  // The loop counts from 1 to Size, which covers the entries only when the base index is 1, so
  // another base is refused before anything is changed.
  if (!names || names->GetBaseIndex() != 1) return false;
  for (ULONG i = 1; i <= names->Size(); ++i) {
    std::string entry = bounded(names->Ref(i), kRetaggedNameChars);
    size_t at = entry.find('@');
    // Entries without a tag are skipped, yet the answer is still true: it reports that the table
    // was usable, not that a name changed.
    if (at == std::string::npos) continue;
    std::string tagged = entry.substr(0, at) + "@" + std::to_string(n);
    names->Set(i, bounded(tagged.c_str(), kRetaggedNameChars).c_str());
  }
  return true;
}
