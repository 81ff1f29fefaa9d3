#pragma once
// The values of an options panel's controls moved between the live control and qem's record of
// one control's value, by the control's kind.
#include "platform/owl/control.h"
#include "qem/algorithms/dlg_ctrl_data.h"

namespace config_run {

// Fills the control from the record (no record: only the enabled state is set); the enabled
// state is changed only when it differs.
void FillControl(TControl* control, ULONG kind, const DlgCtrlData* data, bool enabled);
// Reads the control's value when the notification code is a value change of its kind (code 0
// reads on demand); false when there is no change.
bool GetChange(DlgCtrlData* data, TControl* control, ULONG kind, UINT code);
// Reads the control's value whatever the notification; false for kinds that carry none.
bool GetControlData(DlgCtrlData* data, TControl* control, ULONG kind);
// The selection count in `selected`; the indexes of a multiple list, or of a single list's one
// selected item; earlier indexes are dropped.
void GetListBoxSelections(TControl* control, ULONG kind, DlgCtrlData* data);
// Drops what the kind owns and, with freeRecord, the record itself.
void FreeCtrlData(DlgCtrlData* data, ULONG kind, bool freeRecord);

}  // namespace config_run
