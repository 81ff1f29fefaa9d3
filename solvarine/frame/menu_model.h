#pragma once
// The application's own menu model, the enabled states of its commands, and the enable answers
// for the commands of the variable model (the active chart's or the object manager's).
#include "qem/frame/menu_item_info.h"

// A new model with no holder (qem keeps it).
MenuItemInfoBuf* SlvBuildMenuInfo();
// Appends the chart-preferences popup and its three items to the preferences popup's list.
void AddChartPreferences(MenuItemInfoBuf* preferences);
// Nothing without the callback object.
void SlvEnableMenuItem(unsigned commandId, int state);
// The application commands' states from the data, the models and the active chart.
void SlvUpdateMenuStates();
// 1 when the item of the variable model with that menu id is enabled, else 0.
int SlvGetEnableState(unsigned menuId);
// Lets the active chart, else the object manager, set the ribbon item's state.
void SlvEnableRibbonItem(unsigned commandId);
