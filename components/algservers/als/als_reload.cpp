/*
 * Turns the arrays of a stored run into matrices, checks them and hands them to ReloadAls, which
 * writes out on success. The offset and factor are required and scale x first; the pure picks and
 * the solution are optional.
 */
#include "components/algservers/als/als_reload.h"

#include "components/algservers/common/server_arrays.h"

namespace als {

HRESULT ReloadFromArrays(Eigen::MatrixXd x, const RunSettings& settings, const ReloadArrays& a, ULONG count,
                         AlsRun& out, std::string& error) {
  const ULONG n = ULONG(x.rows()), m = ULONG(x.cols());
  // ReloadAls clamps the same way, so the widths demanded of the arrays here match the run it
  // builds.
  const ULONG max = ULONG(ClampSources(settings.maxSources, x.rows(), x.cols()));
  Eigen::MatrixXd offset, factor;
  HRESULT hr = SafeArrayToMatrix(a.offset, 1, m, offset, error);
  if (SUCCEEDED(hr)) hr = SafeArrayToMatrix(a.factor, 1, m, factor, error);
  if (FAILED(hr)) return hr;
  if ((factor.array() == 0).any() || !factor.allFinite() || !offset.allFinite()) {
    error = "The stored preprocessing factor holds a zero or a missing value.";
    return E_INVALIDARG;
  }
  x = (x.rowwise() - offset.col(0).transpose()).array().rowwise() / factor.col(0).transpose().array();
  std::vector<Eigen::Index> picks;
  Eigen::MatrixXd profiles, amounts;
  StoredSolution stored;
  if (a.pure) {
    Eigen::MatrixXd p;
    if (FAILED(hr = SafeArrayToMatrix(a.pure, 1, max, p, error))) return hr;
    for (Eigen::Index k = 0; k < p.rows(); ++k) {
      // Written as a negated range so that NaN is refused too, and bounded before the cast to an
      // integer. Stored positions count from 1: a stored 3 becomes pick 2.
      if (!(p(k, 0) >= 1 && p(k, 0) <= 1e9)) {
        error = "A stored pure index is not a position.";
        return E_INVALIDARG;
      }
      picks.push_back(Eigen::Index(p(k, 0)) - 1);
    }
    stored.picks = &picks;
  }
  // One factor without the other is ignored, and ReloadAls then solves the chosen count anew.
  if (a.profiles && a.amounts) {
    if (FAILED(hr = SafeArrayToMatrix(a.profiles, max, m, profiles, error))) return hr;
    if (FAILED(hr = SafeArrayToMatrix(a.amounts, max, n, amounts, error))) return hr;
    stored.profilesPadded = &profiles;
    stored.amountsPadded = &amounts;
  }
  return ReloadAls(std::move(x), offset.col(0).transpose(), factor.col(0).transpose(), settings, stored,
                   Eigen::Index(count), out, error)
             ? S_OK
             : E_INVALIDARG;
}

}  // namespace als
