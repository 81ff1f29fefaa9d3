// The PLS driver's options and preferences, its comparison of options with a stored result, its
// information lines and the table edits its results survive (the shared regression body over the
// PLS table).
#include "qem/drivers/pls/pls_alg.h"

#include "qem/algorithms/option_texts.h"

bool PLSAlg::CompareOptions(Options* options, AlgContext* context) { return CompareCalOptions(options, context); }
Options* PLSAlg::CopyOptions(bool prediction) { return CopyCalOptions(prediction); }
bool PLSAlg::SetOptions(Options* options) { return SetCalOptions(options); }
void PLSAlg::InitPredictionPrefs() { InitPdtRegressionPrefs(); }
void PLSAlg::LoadDefaultOptions() { LoadCalDefaults(); }
MvNames* PLSAlg::GetAlgInfo(AlgContext* context) { return ComposeCalInfo(context); }

bool PLSAlg::AlgResultUsesValuesInRange(AlgResultID* id, TransformOptionsTR* transforms, ULONG firstCol,
                                        ULONG firstRow, ULONG lastCol, ULONG lastRow) {
  return CalUsesValuesInRange(id, transforms, firstCol, firstRow, lastCol, lastRow);
}
