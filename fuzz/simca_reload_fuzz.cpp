// What the SIMCA run server's reload takes in from a stored result: the projection and every
// class's U, S, V, offset and factor, of any type, shape and length, with any counts. A refused
// step says why and leaves the reload unfinished; a finished one answers every item with a
// matrix or a text.
#include <algorithm>
#include <cstring>

#include "components/algservers/simca/simca_answers.h"
#include "components/algservers/simca/simca_reload.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/simca_intake_format.h"
#include "interfaces/algservers/simca.h"

namespace {

namespace fmt = simca_intake_format;

// Takes one array off the front of the input and moves data and size past it, so calls made in a
// row read consecutive arrays. With fewer than four bytes left it zeroes size, which makes the
// later arrays null too. The bytes 1, 1, 3, 0 announce a VT_R8 array of one dimension and three
// elements, and up to 24 value bytes follow.
SAFEARRAY* ArrayAt(const uint8_t*& data, size_t& size) {
  if (size < 4) {
    size = 0;
    return nullptr;
  }
  const VARTYPE types[] = {VT_R4, VT_R8, VT_I4};
  const VARTYPE vt = types[data[0] % 3];
  const USHORT dims = data[1];
  const ULONG count = std::min<ULONG>(ULONG(data[2]) | ULONG(data[3]) << 8, fmt::kMaxElements);
  data += 4;
  size -= 4;
  SAFEARRAY* a = SafeArrayCreateVector(vt, 0, count);
  if (!a) return nullptr;
  // Bounded by both the input left and the array's own storage; a short input fills just the front
  // of the array.
  const size_t bytes = std::min<size_t>(size, size_t(count) * a->cbElements);
  if (bytes) std::memcpy(a->pvData, data, bytes);
  data += bytes;
  size -= bytes;
  // Set after creation, so the header may claim 0 to 255 dimensions while the storage stays that
  // of a vector.
  a->cDims = dims;
  return a;
}

// The dimension count goes back to the one the vector was created with, because SafeArrayDestroy
// works from the header.
void Destroy(SAFEARRAY* a) {
  if (!a) return;
  a->cDims = 1;
  SafeArrayDestroy(a);
}

void Answers(const simca::Run& run) {
  const std::vector<float> one = {1.0f}, each(run.classes.size(), 2.0f);
  // Both loops run past the valid numbers on purpose: class 0 and one beyond the last are asked
  // for as well.
  for (unsigned item = 0; item <= kSimcaItemCount; ++item)
    for (unsigned c = 0; c <= run.classes.size() + 1; ++c)
      for (const std::vector<float>* counts : {static_cast<const std::vector<float>*>(nullptr), &one, &each}) {
        Eigen::MatrixXd out;
        std::string error;
        if (!simca::ItemMatrix(run, item, c, counts, out, error)) {
          fuzz::Require(!error.empty(), "a refused request says why");
          continue;
        }
        fuzz::Require(out.rows() >= 1 || out.size() == 0, "an answer has a shape");
      }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ErrorScope errors;
  if (size < fmt::kHeader) return 0;
  // At least three samples, so each of the three classes has a member; 28 in the first byte wraps
  // to n = 3.
  const Eigen::Index n = 3 + data[0] % (fmt::kMaxSamples - 2), m = 1 + data[1] % fmt::kMaxVariables;
  simca::Settings settings;
  settings.scaling = SCALING(data[2] % 6);
  settings.maxFactors = 1u + data[3] % fmt::kMaxFactors;
  settings.scope = data[4] & 1 ? SCOPE_GLOBAL : SCOPE_LOCAL;
  const uint8_t mask = data[5];
  const unsigned chosen = data[6];
  const float varianceScale = float(data[7]);
  data += fmt::kHeader;
  size -= fmt::kHeader;
  SAFEARRAY* projection[fmt::kProjectionArrays] = {};
  // An array whose bit is clear uses up no input: mask 5 reads offset and loadings, and the next
  // bytes belong to the first class.
  for (int a = 0; a < fmt::kProjectionArrays; ++a)
    if (mask & (1 << a)) projection[a] = ArrayAt(data, size);
  SAFEARRAY* classes[fmt::kClasses][fmt::kClassArrays] = {};
  for (auto& c : classes)
    for (SAFEARRAY*& a : c) a = ArrayAt(data, size);
  simca::PendingReload reload;
  std::string error;
  if (!simca::BeginReload(fmt::Data(n, m), fmt::Classes(n), settings, projection[0], projection[1], projection[2],
                          reload, error)) {
    fuzz::Require(!error.empty() && !reload.Complete(), "a refused start says why and keeps nothing");
  } else {
    bool loaded = true;
    for (unsigned c = 0; c < fmt::kClasses && loaded; ++c) {
      // Classes count from 0 here but from 1 in the reload. A scale byte of 10 gives the three
      // classes 10, 20 and 30.
      const simca::StoredClass stored{classes[c][0], classes[c][1], classes[c][2], classes[c][3], classes[c][4],
                                      settings.maxFactors, unsigned(reload.run.classes[c].Size()), chosen,
                                      varianceScale * float(c + 1)};
      error.clear();
      loaded = simca::LoadStoredClass(reload, c + 1, stored, error);
      fuzz::Require(loaded || !error.empty(), "a refused class says why");
    }
    // The loop stops at the first refused class, so loaded is true just when all three went in.
    fuzz::Require(loaded == reload.Complete(), "the reload is done when every class is loaded");
    if (loaded) Answers(reload.run);
  }
  // The arrays still belong to this function, whether the reload was refused or finished.
  for (SAFEARRAY* a : projection) Destroy(a);
  for (auto& c : classes)
    for (SAFEARRAY* a : c) Destroy(a);
  return 0;
}
