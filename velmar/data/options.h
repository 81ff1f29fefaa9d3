#pragma once
// The base of every options value: each concrete options class must give its own log text.
#include "velmar/data/data_type.h"

class VELMAR_API Options : public DataType {
 public:
  explicit Options(VarType id = DT_None) : DataType(id) {}
  Options(VarType id, const char* name) : DataType(id, name) {}

  char* GetLogText() override = 0;
};
