#pragma once
// How option values read in result information and logs, and the prediction preferences of the
// section "Prediction Options", which the prediction drivers and the prediction dialog share.
#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "shared/alg_enums.h"

class MvName;

// Each a new name (count 0, the caller's); "Undefined" for a value outside the vocabulary.
QEM_API MvName* ScalingText(SCALING value);
QEM_API MvName* ValidationText(VALIDATING value);
QEM_API MvName* RotationText(ROTATING value);
QEM_API MvName* LinkageText(CLUSTERING value);
QEM_API MvName* DistanceText(DISTANCE value);
QEM_API MvName* ScopeText(SCOPE value);

// A new copy of the adjustment type's text (empty for other values) that the caller frees with
// delete[].
QEM_API char* GetAdjustTypeText(MvADJUST value);

// Each reads its entry of "Prediction Options", creating it from its default when missing.
QEM_API double GetPdtClassificationProb();
QEM_API MvADJUST GetPdtClassificationAdjustType();
QEM_API MvName* GetPdtClassificationAdjustMaskVarName();
QEM_API ULONG GetPdtClassificationAdjustWindow();
QEM_API double GetPdtClassificationPInvTolerance();
QEM_API bool GetClassificationMeanChoice();
QEM_API bool GetPdtClassificationAugmentChoice();
QEM_API float GetPdtRegressionProb();
QEM_API MvADJUST GetPdtRegressionAdjustType();
QEM_API MvName* GetPdtRegressionAdjustMaskVarName();
QEM_API ULONG GetPdtRegressionAdjustWindow();
QEM_API float GetPdtRegressionPInvTolerance();
QEM_API ULONG GetPdtModAdjustSmpLimit();
// True selects Kennard-Stone, whatever the key's label says.
QEM_API bool GetPdtSampleSelectAlg();

// Make every entry a classification or a regression prediction reads.
QEM_API void InitPdtClassificationPrefs();
QEM_API void InitPdtRegressionPrefs();
