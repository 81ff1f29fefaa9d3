// The whole-line rule behind the exclusion, insertion and deletion commands.
#include "qem/table/data_table.h"
#include "velmar/containers/list.h"

namespace {

bool namedLines(LabelNamesType type) { return type == LNT_Samples || type == LNT_Variables; }

}  // namespace

// True when a range of whole rows, whole columns or the whole table lies on an axis of samples or
// variables. Cell blocks, of kind 3, do not count, and a missing list gives false.
bool DataTable::HasWholeLineRange() const {
  for (ListNode* node = ranges_ ? ranges_->FirstListNode() : nullptr; node; node = node->NxtNode()) {
    const auto* r = static_cast<const TableRange*>(node->Content());
    if (!r) continue;
    if (r->kind == 2 && r->firstRow >= 1 && static_cast<ULONG>(r->firstRow) <= Rows() && namedLines(rowType_)) return true;
    if (r->kind == 1 && r->firstCol >= 1 && static_cast<ULONG>(r->firstCol) <= Columns() && namedLines(colType_))
      return true;
    if (r->kind == 4 && (namedLines(rowType_) || namedLines(colType_))) return true;
  }
  return false;
}
