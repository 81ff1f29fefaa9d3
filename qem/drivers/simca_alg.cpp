/*
 * Gives the SIMCA driver its identity, its result objects, its options, and the arithmetic for
 * factor limits and percent variances. SetOptions stores the options that
 * MaxComponentsForValidation later reads to learn whether the preprocessing centres; until then
 * mean centring is assumed.
 */
#include "qem/drivers/simca_alg.h"

#include <algorithm>
#include <cmath>

#include "qem/drivers/simca_opts.h"
#include "qem/drivers/simca_res.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

SIMCAAlg::SIMCAAlg() : AlgorithmServer(0) {}

SIMCAAlg::~SIMCAAlg() {}

SIMCAOptions* SIMCAAlg::Current() const { return dynamic_cast<SIMCAOptions*>(CurrentOptions()); }

const char* SIMCAAlg::ShortName() { return "SIMCA"; }
ALGO_ID SIMCAAlg::GetAlgoID() { return kAlgoID; }
bool SIMCAAlg::CanSaveObject() { return true; }

DataType* SIMCAAlg::InstVar(VarType type) {
  if (type == DT_AlgResults) return new SIMSETRes;
  if (type == DT_SubAlgResults) return new SIMRes;
  return nullptr;
}

bool SIMCAAlg::SetOptions(Options* options) {
  auto* given = dynamic_cast<SIMCAOptions*>(options);
  if (!given) return false;
  // The driver's own object is made on the first call and later calls copy into it; options of
  // another type are refused before anything changes.
  if (!Current()) {
    auto* made = new SIMCAOptions;
    if (NoMemoryFor(made, "SIMCAAlg::SetOptions")) return false;
    SetCurrentOptions(made);
  }
  Current()->Copy(given);
  return true;
}

MvNames* SIMCAAlg::GenOutlierDiagNames(bool) {
  auto* names = new MvNames(3, 1);
  if (NoMemoryFor(names, "SIMCAAlg::GenOutlierDiagNames")) return nullptr;
  ULONG i = 1;
  for (const char* text : {"Mahalanobis Distance", "Sample Residual", "Probability"}) names->Set(i++, text);
  return names;
}

ULONG SIMCAAlg::MaxComponentsAllowed(ULONG samples) { return samples / 2; }

void SIMCAAlg::MaxComponentsForValidation(int, ULONG xVars, int* limit, int* reduction, void* further) {
  auto* table = static_cast<Matrix*>(further);
  ULONG smallest = 0;
  if (table && table->GetCols() >= 2)
    for (ULONG r = 1; r <= table->GetRows(); ++r) {
      const float size = table->Get(2, r);
      const ULONG n = size > 0 ? static_cast<ULONG>(size) : 0;
      // The first row seeds the minimum, since a start at 0 would hold it there; sizes 9, 8, 8
      // give 8.
      smallest = r == 1 ? n : std::min(smallest, n);
    }
  const SCALING s = Current() ? Current()->GetScaling() : SCALING_MEAN_CENTER;
  const bool centres = s == SCALING_AUTOSCALE || s == SCALING_MEAN_CENTER || s == SCALING_PARETO;
  const ULONG m = std::min(smallest, xVars);
  if (limit) *limit = static_cast<int>(std::min<ULONG>(m, 0x7FFFFFFF));
  // Centring n samples leaves at most n - 1 independent directions: a smallest class of 8 with 10
  // variables gives limit 8 and reduction 1, with 6 variables 6 and 0.
  if (reduction) *reduction = centres && xVars >= smallest ? 1 : 0;
}

Vector* SIMCAAlg::GenPerCentVariance(Matrix* s, double variance, ULONG count) {
  if (std::fabs(variance) <= 1e-24) variance = 1e-24;
  auto* out = new Vector(count, 0);
  if (NoMemoryFor(out, "SIMCAAlg::GenPerCentVariance")) return nullptr;
  const ULONG diagonal = s ? std::min(s->GetCols(), s->GetRows()) : 0;
  for (ULONG k = 1; k <= count; ++k) {
    // S holds singular values, so they are squared: 3 against a variance of 36 gives 25 percent.
    const double d = k <= diagonal ? double(s->Get(k, k)) : 0.0;
    out->Set(k, static_cast<float>(d * d * 100.0 / variance));
  }
  return out;
}
