#pragma once
// What the preference-set dialogs share: their frame style and the one refusal box they show,
// after which the dialog stays open with its edit unchanged.
#include "platform/user/button.h"
#include "platform/user/dialog.h"
#include "platform/user/edit_control.h"
#include "platform/user/list_box.h"
#include "platform/user/static_control.h"
#include "platform/user/window.h"

constexpr DWORD kPrefSetCaption = 0x00C00000 | 0x00080000;  // caption and system menu

// Error caption, the language text and the stop icon.
void RefusePrefSetName(HWND dialog, unsigned text);
