// The PLS-DA driver's plot entries of a prediction: the predicted dummies of every class, the
// class predictions, the misclassification table when the target holds one of the model's
// classes, and under each class its factor selection, scores, outliers, fit (for a class the
// target holds), residual and reconstructed X, contributions and OSC products.
#include "qem/algorithms/alg_result_id.h"
#include "qem/drivers/plsda/plsda_alg.h"
#include "velmar/numerics/vector.h"

// The class tables take the place of the error analysis; misclassifications need a target that
// holds one of the model's classes.
bool PLSDAalg::BuildPdtItems(AlgResultID* id) {
  return BuildPdtPlots(id, [this, id](Vector* match) {
    double held = 0;
    for (ULONG i = 1; match && i <= match->Size(); ++i) held += match->Get(i);
    return AddClassPredictedEntry(id, true) && (held <= 0 || AddMisclassificationEntry(id, true));
  });
}
