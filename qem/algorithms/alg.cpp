#include "qem/algorithms/alg.h"

#include "qem/algorithms/algorithm_server.h"
#include "velmar/data/mv_name.h"

Alg::Alg(ALGO_ID id, MvName* name, AlgorithmServer* driver, ULONG order)
    : Element(name ? name->Text() : nullptr, 0), id_(id), driver_(driver), order_(order) {
  if (driver_) driver_->AddRef();
}

Alg::~Alg() {
  if (driver_) driver_->Release();
}

bool Alg::SetOptions(Options* options) { return driver_ && driver_->SetOptions(options); }

Options* Alg::CopyOptions(bool prediction) { return driver_ ? driver_->CopyOptions(prediction) : nullptr; }

DataType* Alg::DoAlgVerb(const char* verb, AlgResultID* id, LONG first, LONG second) {
  return driver_ ? driver_->DoAlgVerb(verb, id, first, second) : nullptr;
}

DataType* Alg::InstVar() { return driver_ ? driver_->InstVar() : nullptr; }

bool Alg::MakeAlgPlots(AlgResultID* id) { return driver_ && driver_->MakeAlgPlots(id); }

MvNames* Alg::GetAlgInfo(AlgResultID* id) { return driver_ ? driver_->GetAlgInfo(id) : nullptr; }
