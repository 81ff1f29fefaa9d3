// The PCR driver's options and preferences, its comparison of options with a stored result, its
// information lines and the table edits its results survive (the shared regression body over the
// PCR table).
#include "qem/drivers/pcr/pcr_alg.h"

#include "qem/algorithms/option_texts.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/no_memory.h"

bool PCRAlg::CompareOptions(Options* options, AlgContext* context) { return CompareCalOptions(options, context); }
Options* PCRAlg::CopyOptions(bool prediction) { return CopyCalOptions(prediction); }
bool PCRAlg::SetOptions(Options* options) { return SetCalOptions(options); }
void PCRAlg::InitPredictionPrefs() { InitPdtRegressionPrefs(); }
void PCRAlg::LoadDefaultOptions() { LoadCalDefaults(); }
MvNames* PCRAlg::GetAlgInfo(AlgContext* context) { return ComposeCalInfo(context); }

bool PCRAlg::AlgResultUsesValuesInRange(AlgResultID* id, TransformOptionsTR* transforms, ULONG firstCol,
                                        ULONG firstRow, ULONG lastCol, ULONG lastRow) {
  return CalUsesValuesInRange(id, transforms, firstCol, firstRow, lastCol, lastRow);
}

MvNames* PCRAlg::GenVarianceColumnNames(ULONG kind, AlgResultID* id) {
  MvNames* names = FactorBasedReg::GenVarianceColumnNames(kind, id);
  if (!names || kind > 1) return names;
  // The base's names with "rScore" after "Cumulative" (the third).
  auto* made = new MvNames(0u, 1u);
  if (NoMemoryFor(made, "PCRAlg::GenVarianceColumnNames")) {
    names->Release();
    return nullptr;
  }
  made->AddRef();
  for (ULONG i = 0; i < names->Size(); ++i) {
    made->Add(names->Ref(names->GetBaseIndex() + i));
    if (i == 2) made->Add("rScore");
  }
  names->Release();
  return made;
}
