#pragma once
// The main program's one road into qem: each function forwards to one qem function or sends one
// verb to the active chart, so the frame, the run loops and the dialogs name one place for each
// operation. Errors stay in the error manager for the caller to report.
#include "platform/kernel/types.h"

class DlgCtrlData;
class List;
class MvApplication;
class MvName;
class ObjectManager;
class Options;
class Ulong;
struct RPOINT;

// The application and the object manager.
MvApplication* SlvGetApp();
const char* SlvGetStr(unsigned number);
// Null without the callback object or without an object manager.
ObjectManager* GetObjectManager();
// Asks the object manager, when there is one, to refresh its tree.
void UpdateObjectManager();
void SlvCreateEmptyDataset();
// Makes class variable 1 active only when the data hold exactly one class variable.
void SlvActivateSoloClassVar();
// No class variable active, and the menu states follow.
void SlvNoClass();
ULONG SlvGetXclSetXVarTotal(const char* subsetName);
ULONG SlvGetXclSetSmplTotal(const char* subsetName);

// The algorithm-option controls of the run configuration, by algorithm name.
ULONG SlvGetAlgOptsDlgNumCtrls(const char* alg);
const ULONG* SlvGetAlgOptsDlgCtrlList(const char* alg);
bool SlvSetAlgOptData(const char* alg, ULONG control, DlgCtrlData* data);
void SlvUpdateAlgOptData(const char* alg, ULONG control, DlgCtrlData* data, ULONG first, ULONG second, int* enabled,
                         MvName* xclName);
// Lists with one reference for the caller, or null.
List* SlvAlgOptActionIndicated(const char* alg, ULONG control, ULONG value);
List* SlvAlgCtrlSelectAction(const char* alg, ULONG control, ULONG value, const char* text);
bool SlvSetAlgOptions(const char* alg, Options* options);
// There are no debugging options: always null.
Options* SlvGetDebugAlgOptions(ULONG alg);

// Verbs to the active chart; without one nothing is sent.
void SlvEditGoto(ULONG first, ULONG second);
void SlvFillWithValue(float value);
// The sort kinds the view offers (0: none), with one reference for the caller; null without a chart.
Ulong* SlvGetSorts();
void SlvEditSort(Ulong* sorts);
void SlvPrint();
void SlvPrintPreview();
int SlvPrintSetup();

// The limits of the plot the active chart shows; false, the points untouched, without one.
bool SlvGetPlotLimits(RPOINT& lower, RPOINT& upper);
void SlvSetPlotLimits(const RPOINT& lower, const RPOINT& upper);
