// What the PCR and PLS run servers' reloads take in: a stored result's arrays, of any type,
// shape and length, cut into matrices as the servers cut them and handed over with the data
// they are said to belong to. A refused intake says why and keeps the run as it was; an
// accepted one answers every request with a matrix of a sound shape or a text.
#include <cstring>

#include "components/algservers/pcr/pcr_reload.h"
#include "components/algservers/pls/pls_reload.h"
#include "components/algservers/regression/regression_predictor.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/regression_reload_format.h"

namespace {

namespace fmt = regression_reload_format;

// Reads one array at the cursor and moves data and size past it, so successive calls walk the
// input in order. A tail too short for the four header bytes sets size to 0, so each later call
// answers null too.
SAFEARRAY* ArrayAt(const uint8_t*& data, size_t& size) {
  if (size < 4) {
    size = 0;
    return nullptr;
  }
  const VARTYPE types[] = {VT_R4, VT_R8, VT_I4};
  const VARTYPE vt = types[data[0] % 3];
  const USHORT dims = data[1];
  // The count is low byte first and capped: bytes 0x10 0x27 give 10000, cut to 4096. Values beyond
  // the cap are not skipped; the next array's header is read from them.
  const ULONG count = std::min<ULONG>(ULONG(data[2]) | ULONG(data[3]) << 8, fmt::kMaxElements);
  data += 4;
  size -= 4;
  SAFEARRAY* a = SafeArrayCreateVector(vt, 0, count);
  if (!a) return nullptr;
  // A short input fills only the front of the array. Three doubles need 24 bytes; with 10 left, 10
  // are copied and the rest keeps the zeros SafeArrayCreateVector gives.
  const size_t bytes = std::min<size_t>(size, size_t(count) * a->cbElements);
  if (bytes) std::memcpy(a->pvData, data, bytes);
  data += bytes;
  size -= bytes;
  // The dimension count is overwritten last, with any value from 0 to 255, while the descriptor
  // still holds a single bound. Code given the array must check cDims before using the bounds.
  a->cDims = dims;
  return a;
}

// Puts back the one dimension the array was created with, since SafeArrayDestroy must not work
// from the count ArrayAt wrote. Null stands for an array not given.
void Destroy(SAFEARRAY* a) {
  if (!a) return;
  a->cDims = 1;
  SafeArrayDestroy(a);
}

// The arrays cut as the servers cut them: U by the samples, V by the variables, UY one column,
// S and Errors by the factors UY gives.
template <class Stored>
bool Cut(SAFEARRAY* const* given, Eigen::Index n, Eigen::Index m, Stored& in, std::string& error) {
  // An array not given leaves an empty matrix and counts as success; only a refusal by ArrayByRows
  // stops the cut, with its text in error.
  auto take = [&](SAFEARRAY* a, ULONG rows, Eigen::MatrixXd& out) {
    out.resize(0, 0);
    return !a || SUCCEEDED(ArrayByRows(a, rows, out, error));
  };
  Eigen::MatrixXd uy;
  // UY has to be read before S and Errors, because its length is their row count.
  if (!take(given[0], ULONG(n), in.u) || !take(given[2], ULONG(m), in.v) || !take(given[3], 1, uy)) return false;
  in.uy = uy.transpose();
  // At least one row is asked for, so S and Errors can still be cut when UY is missing.
  const ULONG k = std::max<ULONG>(1, ULONG(in.uy.rows()));
  return take(given[1], k, in.s) && take(given[4], k, in.errors);
}

// Asks for components from 0 to one past k, so both ends of the range are tried: with k = 3, c
// runs from 0 to 4. Only the row count of an answer is checked, not its columns.
template <class Run, class Answer>
void AskEverything(Run& run, Eigen::Index n, Eigen::Index m, Eigen::Index k, Answer answer) {
  for (unsigned which = 0; which <= 28; ++which)
    for (unsigned c = 0; c <= unsigned(k) + 1; ++c) {
      Eigen::MatrixXd out;
      std::string error;
      if (!answer(run, which, c, out, error)) {
        fuzz::Require(!error.empty(), "a refused request says why");
        continue;
      }
      fuzz::Require(out.rows() == n || out.rows() == m || out.rows() == k || out.rows() == 5,
                    "an answer has rows of the data, the variables, the factors or the thresholds");
    }
}

// Follows the order a run needs: scaling first, then the stored Y, then its validated predictions,
// then the questions. Run, Settings and Stored are named by the caller, and the callables hide
// where PCR and PLS differ.
template <class Run, class Settings, class Stored, class ReloadScaling, class ReloadY, class ReloadValidation,
          class Answer>
void Reload(const RunInput& input, SCALING scaling, SAFEARRAY* const* given, unsigned count, ReloadScaling scale,
            ReloadY reloadY, ReloadValidation validate, Answer answer) {
  const Eigen::Index n = input.x.rows(), m = input.x.cols();
  Settings settings;
  settings.scaling = scaling;
  settings.factors = 10;
  Eigen::MatrixXd xs = input.x, ys = input.y;
  // The offsets are the plain column means of the made data and the scale factors passed below are
  // all ones, whichever scaling is chosen.
  const Eigen::RowVectorXd xo = xs.colwise().mean(), yo = ys.colwise().mean();
  Run run;
  std::string error;
  if (!scale(input, settings, xo, Eigen::RowVectorXd::Ones(m), yo, Eigen::RowVectorXd::Ones(1), run, error)) {
    fuzz::Require(!error.empty() && run.ys.empty(), "a refused scaling says why and keeps nothing");
    return;
  }
  Stored in;
  in.count = count;
  if (!Cut(given, n, m, in, error) || !reloadY(run, 0, in, error)) {
    fuzz::Require(!error.empty(), "a refused Y says why");
    return;
  }
  Eigen::MatrixXd predicted;
  // Validated predictions are optional: whether they are missing, cannot be cut or are refused,
  // the run is still questioned. Only a refusal by validate must leave a text.
  if (given[5] && SUCCEEDED(ArrayByRows(given[5], ULONG(n), predicted, error)) && !validate(run, 0, predicted, error))
    fuzz::Require(!error.empty(), "refused validated predictions say why");
  AskEverything(run, n, m, in.s.rows(), answer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ErrorScope errors;
  if (size < fmt::kHeader) return 0;
  // The ranges are 2 to 33 samples and 1 to 16 variables; a first byte of 40 gives 2 + 40 % 32 =
  // 10 samples.
  const Eigen::Index n = 2 + data[0] % (fmt::kMaxSamples - 1), m = 1 + data[1] % fmt::kMaxVariables;
  const SCALING scaling = SCALING(data[2] % 6);
  // The count is taken as it comes, so it may disagree with the lengths of the arrays.
  const unsigned count = data[3];
  const uint8_t mask = data[4];
  const bool pls = data[5] & 1;
  RunInput input;
  input.x = fmt::Data(n, m);
  input.y = fmt::Ys(input.x);
  // Halving stays inside X even at its smallest, where n = 2 and m = 1 mark cell (1, 0).
  if (data[6] & 1) input.x(n / 2, m / 2) = 1e38;
  input.xIncluded.assign(size_t(m), true);
  data += fmt::kHeader;
  size -= fmt::kHeader;
  SAFEARRAY* given[fmt::kArrays] = {};
  // An array whose bit is clear takes no bytes from the input and stays null; bits 6 and 7 have no
  // effect.
  for (int k = 0; k < fmt::kArrays; ++k)
    if (mask & (1 << k)) given[k] = ArrayAt(data, size);
  if (pls)
    Reload<pls::PlsRun, pls::Settings, pls::StoredPlsY>(
        input, scaling, given, count, pls::ReloadScaling, pls::ReloadY,
        [](pls::PlsRun& r, unsigned y, const Eigen::MatrixXd& p, std::string& e) {
          return pls::ReloadValidation(r, y, p, e);
        },
        [](pls::PlsRun& r, unsigned which, unsigned k, Eigen::MatrixXd& out, std::string& e) {
          return pls::RunMatrix(r, which, 0, k, out, e);
        });
  else
    Reload<pcr::PcrRun, pcr::Settings, pcr::StoredY>(
        input, scaling, given, count, pcr::ReloadScaling, pcr::ReloadY,
        [](pcr::PcrRun& r, unsigned y, const Eigen::MatrixXd& p, std::string& e) {
          // The PCR call takes one matrix more than the PLS one, and it is passed empty.
          return pcr::ReloadValidation(r, y, p, Eigen::MatrixXd(), e);
        },
        [](pcr::PcrRun& r, unsigned which, unsigned k, Eigen::MatrixXd& out, std::string& e) {
          return pcr::RunMatrix(r, which, 0, k, out, e);
        });
  // Reload only borrows the arrays, so they are released here whichever way it returned.
  for (SAFEARRAY* a : given) Destroy(a);
  return 0;
}
