#include "qem/files/slv_data.h"

#include "qem/library/not_built.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/matrix.h"

namespace {

template <class T>
void hold(T*& slot, T* object) {
  if (object) object->AddRef();
  if (slot) slot->Release();
  slot = object;
}

MvNames* copyNames(MvNames* names, ULONG size) {
  MvNames* copy = new MvNames(*names);
  if (NoMemoryFor(copy, "SlvData::GetNames")) return nullptr;
  if (size && copy->Size() != size && !copy->Resize(size)) {
    copy->Shake();
    return nullptr;
  }
  return copy;
}

}  // namespace

SlvData::SlvData()
    : columns_(0), rows_(0), numX_(0), numClass_(0), numY_(0), matrix_(nullptr), varNames_(nullptr), reserved_(0),
      sampleNames_(nullptr) {}

SlvData::~SlvData() {
  hold(matrix_, static_cast<Matrix*>(nullptr));
  hold(varNames_, static_cast<MvNames*>(nullptr));
  hold(sampleNames_, static_cast<MvNames*>(nullptr));
}

Matrix* SlvData::GetData(bool copy) const {
  if (!matrix_ || !copy) return matrix_;
  Matrix* m = new Matrix(matrix_);
  if (NoMemoryFor(m, "SlvData::GetData")) return nullptr;
  if (m->GetCols() != matrix_->GetCols() || m->GetRows() != matrix_->GetRows()) {
    m->Shake();
    return nullptr;
  }
  return m;
}

MvNames* SlvData::GetSampleNames(bool copy) const {
  if (!sampleNames_ || !copy) return sampleNames_;
  return copyNames(sampleNames_, rows_);
}

MvNames* SlvData::GetVariableNames(bool copy) const {
  if (!varNames_ || !copy) return varNames_;
  return copyNames(varNames_, columns_);
}

bool SlvData::SetData(Matrix* matrix, bool copy) {
  if (matrix && copy) {
    Matrix* m = new Matrix(matrix);
    if (NoMemoryFor(m, "SlvData::SetData")) return false;
    matrix = m;
  }
  hold(matrix_, matrix);
  SetDimensions();
  return true;
}

bool SlvData::SetSampleNames(MvNames* names, bool copy) {
  if (names && copy && !(names = copyNames(names, 0))) return false;
  hold(sampleNames_, names);
  return true;
}

bool SlvData::SetVariableNames(MvNames* names, bool copy) {
  if (names && copy && !(names = copyNames(names, 0))) return false;
  hold(varNames_, names);
  return true;
}

void SlvData::SetDimensions() {
  if (!matrix_) {
    columns_ = rows_ = numX_ = numClass_ = numY_ = 0;
    return;
  }
  columns_ = matrix_->GetCols();
  rows_ = matrix_->GetRows();
  if (numX_ + numClass_ + numY_ != columns_) SetNumVars(columns_, 0, 0);
}

void SlvData::SetNumVars(ULONG x, ULONG c, ULONG y) {
  numX_ = x;
  numClass_ = c;
  numY_ = y;
}

bool SlvData::TagVariables(bool) {
  err_Declare("SlvData::TagVariables", ERR_ERROR, kQemNotBuiltError, 1, ERR_PARAM_STRING, "not built yet");
  return false;
}

bool SlvData::PartitionVariables() {
  err_Declare("SlvData::PartitionVariables", ERR_ERROR, kQemNotBuiltError, 1, ERR_PARAM_STRING, "not built yet");
  return false;
}
