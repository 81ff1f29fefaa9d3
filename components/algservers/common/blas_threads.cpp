#include "components/algservers/common/blas_threads.h"

extern "C" {
void openblas_set_num_threads(int threads);
int openblas_get_num_threads(void);
// Referenced by the link of everything that uses the servers' numerics, so this unit is always
// linked and its constructor always runs.
extern const int SolvarineServerBlasThreads;
const int SolvarineServerBlasThreads = 1;
}

namespace {

__attribute__((constructor)) void OneBlasThread() { openblas_set_num_threads(SolvarineServerBlasThreads); }

}  // namespace

int ServerBlasThreads() { return openblas_get_num_threads(); }
