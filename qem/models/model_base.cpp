/*
 * Keeps a model's identity and formats it as text. Null names become empty strings, and both
 * CRLF-ended lines reach the buffer in a single append.
 */
#include "qem/models/model_base.h"

#include <cstring>
#include <string>

#include "shared/char_buff.h"

ModelBase::ModelBase(ULONG algID, const char* modelName, const char* algName)
    : algID_(algID), modelName_(modelName ? modelName : ""), algName_(algName ? algName : ""), fromAlgResult_(false) {}

bool ModelBase::WriteRichInfo(CharBuff* text) const {
  if (!text) return false;
  std::string lines = "Model: " + modelName_ + "\r\nAlgorithm: " + algName_ + "\r\n";
  return text->Append(lines.c_str(), static_cast<ULONG>(lines.size()));
}
