#pragma once
// The run configuration's templates: the dialog "CFGRN_DLG" and the options panel of every
// algorithm ("PCA_OPTIONS_DLG", ..., "XFORM_OPTIONS_DLG"), each panel holding exactly the controls
// its driver lists, laid out to fit the frame the panel is shown in.
#include "platform/user/dialog_template.h"

namespace config_run {

// The panel's client size in dialog units; an algorithm panel fits the frame 213, the transform
// panel the frame 211.
constexpr int kAlgPanelWidth = 150, kAlgPanelHeight = 160, kXfmPanelWidth = 140, kXfmPanelHeight = 160;

// The names of the twelve option panels.
extern const char* const kPanelTemplateNames[12];

}  // namespace config_run

// "CFGRN_DLG" and the twelve option panels on the module.
bool RegisterConfigRunTemplates(HINSTANCE module);
