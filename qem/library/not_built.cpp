// Stand-ins for flat functions whose own code has not landed yet. Each declares error 20000,
// severity 2, with its own name as the source and "not built yet" as the text, and answers its
// failure result. Each moves out when the function it stands for is built.
#include "qem/algorithms/algorithms_functions.h"
#include "qem/charts/charts_functions.h"
#include "qem/files/files_functions.h"
#include "qem/library/not_built.h"
#include "qem/workspace/main_table_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "velmar/errors/error_manager.h"

namespace {

template <class T>
T notBuilt(const char* name, T failure) {
  err_Declare(name, ERR_ERROR, kQemNotBuiltError, 1, ERR_PARAM_STRING, "not built yet");
  return failure;
}

}  // namespace

