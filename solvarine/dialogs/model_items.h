#pragma once
// What the model choosers share: an owner-drawn line for a model or an exclusion set, grey when
// it cannot be used with the current data, and the information box of a model.
#include "platform/user/list_box.h"

class MvModel;

namespace model_items {

// Fills the line and writes the text one pixel from its left on a transparent background: the
// window colours, the highlight colours when selected, grey text on the window colour when not
// permitted; a focus-only change draws only the focus rectangle.
void DrawItem(const DRAWITEMSTRUCT& item, const char* text, bool permitted);
// Whether the model fits the current data: usable to predict, with as many X variables.
bool ModelPermitted(MvModel* model);
// The box shows the model's information: a usable model is prepared and its text replaces the
// box's when both succeed; an unusable one names its version. Null changes nothing.
void ShowModelInfo(HWND box, MvModel* model);

}  // namespace model_items
