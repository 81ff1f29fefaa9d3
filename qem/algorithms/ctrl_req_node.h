#pragma once
// One requirement action of an options panel, answered to the run dialog in a list it releases:
// 1 show the named controls and clear the selection of the control, 2 show them and focus the
// control, 3 move the selected entries of the control's list to the first named list, 4 move them
// back.
#include <vector>

#include "platform/kernel/types.h"
#include "qem/qem_api.h"

class List;

enum CTRLREQKIND : ULONG { CRK_ShowClear = 1, CRK_ShowFocus = 2, CRK_MoveTo = 3, CRK_MoveBack = 4 };

struct CtrlReqNode {
  ULONG kind = 0;
  ULONG control = 0;
  std::vector<ULONG> ids;
};

// A new list holding the one node (taken over; none gives an empty list), with one reference for
// the caller; null, the node deleted, when memory is short.
QEM_API List* NewCtrlReqList(CtrlReqNode* node);
// The first node of such a list, or null.
QEM_API CtrlReqNode* FirstCtrlReq(List* list);
