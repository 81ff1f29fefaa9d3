/*
 * Gives a model its base answers. It holds one stored record from construction to destruction,
 * making a new one when given null, and passes the info text and linked flag to it; the file
 * writers refuse with false until overridden.
 */
#include "qem/models/mv_model.h"

MvModel::MvModel(ModelBase* stored) : stored_(stored ? stored : new ModelBase), source_(kNoHandle), mark_(false) {}

MvModel::~MvModel() { delete stored_; }

void MvModel::SetAlgResultSource(ULONG resultHandle) {
  source_ = resultHandle;
  if (stored_) stored_->SetFromAlgResult(resultHandle != kNoHandle);
}

bool MvModel::RetrieveInfo(CharBuff* text) { return stored_ && stored_->WriteRichInfo(text); }

bool MvModel::PrepareAlgLinkedMod() { return true; }

TransformOptions* MvModel::GetXFOptions() { return nullptr; }

bool MvModel::WriteAsciiModel(FILE*) { return false; }

bool MvModel::WriteAsciiEnhancedModel(FILE*) { return false; }

bool MvModel::WriteGalacticModel(const char*) { return false; }

bool MvModel::WriteGuidedWaveModel(const char*) { return false; }
