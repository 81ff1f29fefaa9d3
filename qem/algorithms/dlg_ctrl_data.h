#pragma once
// The value of one control of an algorithm's options panel, as the run dialog and the drivers
// exchange it. Which members carry the value depends on the control's kind: a text (1 static,
// 2 edit), a check state (4 check box, 5 radio button), or the entry texts with the selected
// positions (6 and 7 list boxes) or the one selected position (8 combo box, -1 for none).
// Made with new by whoever answers it; the receiver deletes it.
#include <string>
#include <vector>

#include "platform/kernel/types.h"

enum DLGCONTROLTYPE : ULONG {
  DCT_Static = 1,
  DCT_Edit = 2,
  DCT_PushButton = 3,
  DCT_CheckBox = 4,
  DCT_RadioButton = 5,
  DCT_ListBox = 6,
  DCT_MultiListBox = 7,
  DCT_ComboBox = 8,
  DCT_GroupBox = 9,
};

class DlgCtrlData {
 public:
  std::string text;
  ULONG check = 0;
  std::vector<std::string> items;
  LONG selected = -1;
  std::vector<ULONG> selections;
};
