/*
 * Turns a stored run node into a list of cluster merges and hands that list out as bytes. RunNode
 * reads the node, applies the run's transforms, checks and scales the data through PrepareObjects,
 * holds the memory estimate against WorkLimit and only then calls Agglomerate. The result stays in
 * merges_ until the next successful run, and GetClusters encodes it afresh through WireMerges, so
 * a run must have succeeded before a list can be fetched.
 */
#include "components/algservers/hca/hca_server.h"

#include "components/algservers/xform/run_preprocessing.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "components/algservers/common/column_scaling.h"
#include "components/algservers/common/run_input.h"
#include "components/algservers/common/server_arrays.h"
#include "components/algservers/common/server_object.h"
#include "components/algservers/xform/run_preprocessing.h"
#include "velmar/com/com_access.h"

namespace hca {

namespace {

// The format must hold exactly one unsigned conversion. Returning false lets a caller set the text
// and leave in one statement.
bool Refuse(std::string& error, const char* format, unsigned value) {
  char text[128];
  std::snprintf(text, sizeof text, format, value);
  error = text;
  return false;
}

void PutU32(unsigned char* at, uint32_t v) {
  for (int b = 0; b < 4; ++b) at[b] = static_cast<unsigned char>(v >> (8 * b));
}

class HCARun final : public ServerObject<IHCARun> {
 public:
  HCARun() : ServerObject(kIids) {}

  HRESULT Unused3() override { return E_NOTIMPL; }
  HRESULT Unused4() override { return E_NOTIMPL; }
  HRESULT Unused5() override { return E_NOTIMPL; }

  // Once the pointers are checked, a failure leaves *list null and both numbers untouched. On
  // success the caller owns the array and must destroy it.
  HRESULT GetClusters(float* largestDistance, ULONG* merges, SAFEARRAY** list) override {
    if (!largestDistance || !merges || !list) return ServerFail(E_POINTER, "No place for the merge list.");
    *list = nullptr;
    if (merges_.empty()) return ServerFail(E_FAIL, "Nothing has been clustered.");
    float dmax = 0;
    std::vector<unsigned char> bytes;
    try {
      bytes = WireMerges(merges_, dmax);
    } catch (const std::bad_alloc&) {
      return ServerFail(E_OUTOFMEMORY, "No memory for the merge list.");
    }
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
    void* data = nullptr;
    if (!array || FAILED(SafeArrayAccessData(array, &data))) {
      if (array) SafeArrayDestroy(array);
      return ServerFail(E_OUTOFMEMORY, "No memory for the merge list.");
    }
    std::memcpy(data, bytes.data(), bytes.size());
    SafeArrayUnaccessData(array);
    *largestDistance = dmax;
    *merges = static_cast<ULONG>(merges_.size());
    *list = array;
    return S_OK;
  }

  HRESULT RunNode(STOR_VANE_ID node, ULONG /*flags*/) override {
    std::string error;
    try {
      // Filled apart from merges_, so that a failed run leaves the previous list to be fetched.
      std::vector<Merge> merges;
      HRESULT hr = Cluster(node, merges, error);
      if (FAILED(hr)) return ServerFail(hr, error.c_str());
      merges_ = std::move(merges);
      return S_OK;
    } catch (const std::bad_alloc&) {
      return ServerFail(E_OUTOFMEMORY, "No memory to cluster the objects.");
    }
  }

 private:
  static HRESULT Cluster(STOR_VANE_ID node, std::vector<Merge>& merges, std::string& error) {
    auto* store = static_cast<IShareData*>(GetSvInterface(IID_IShareData));
    RunInput input;
    HRESULT hr = ReadRunNode(store, node, input, error);
    // Released before hr is looked at, so the failure return does not leak the reference.
    if (store) store->Release();
    if (FAILED(hr)) return hr;
    // The static_cast below has no check of its own and relies on this test.
    if (input.Options()->GetType() != kRunOptionsHCA) {
      error = "The run options are not those of a cluster analysis.";
      return E_INVALIDARG;
    }
    const auto& options = *static_cast<const RunOptionsHCA*>(input.Options());
    // The run's transforms come first; the scaling stays with the objects, as it depends on the
    // distance.
    PreprocessedX transformed;
    if (!PreprocessRunX(input, SCALING_NONE, transformed, error)) return E_INVALIDARG;
    Eigen::MatrixXd objects;
    if (!PrepareObjects(options, std::move(transformed.transformed), objects, error)) return E_INVALIDARG;
    const size_t need = WorkBytes(static_cast<size_t>(objects.rows()), static_cast<size_t>(objects.cols()),
                                  static_cast<Linkage>(options.m_uLinkage));
    // Compared before Agglomerate starts, so an oversized run ends with a text. Complete linkage
    // of 300000 objects needs at least 300000 * 299999 / 2 distances of 8 bytes, about 335 GiB.
    if (need > WorkLimit()) {
      char text[128];
      std::snprintf(text, sizeof text, "No memory to cluster %zu objects: %.1f GiB are needed.",
                    static_cast<size_t>(objects.rows()), static_cast<double>(need) / (1u << 30));
      error = text;
      return E_OUTOFMEMORY;
    }
    merges = Agglomerate(objects, static_cast<Linkage>(options.m_uLinkage));
    return S_OK;
  }

  static constexpr const IID* kIids[] = {&IID_IHCARun};
  std::vector<Merge> merges_;
};

}  // namespace

bool PrepareObjects(const RunOptionsHCA& options, Eigen::MatrixXd x, Eigen::MatrixXd& objects, std::string& error) {
  // Cluster later casts m_uLinkage to Linkage unchecked, so the range has to be settled here.
  if (options.m_uLinkage >= kLinkageCount)
    return Refuse(error, "The linkage method %u is not one of the seven (0 to 6).", options.m_uLinkage);
  if (options.m_uDistance >= kHCADistanceCount)
    return Refuse(error, "The distance metric %u is not known (0 or 1).", options.m_uDistance);
  // Goes column by column, so the sample named is the first bad one of the first bad column, not
  // necessarily the lowest-numbered.
  for (Eigen::Index c = 0; c < x.cols(); ++c)
    for (Eigen::Index r = 0; r < x.rows(); ++r)
      if (!std::isfinite(x(r, c)) || std::fabs(x(r, c)) >= static_cast<double>(kServerMissing))
        return Refuse(error, "Sample %u holds a missing value; clustering needs complete data.",
                      static_cast<unsigned>(r + 1));
  // Done before the transpose below, so the scaling works per variable even when the variables
  // become the objects.
  if (options.m_uDistance == 0) {
    Eigen::RowVectorXd offset, factor;
    if (!FitColumnScaling(static_cast<SCALING>(options.m_uScaling), x, offset, factor, error)) return false;
  }
  const Eigen::Index count = options.m_iSampleVectors ? x.rows() : x.cols();
  if (count < 2) return Refuse(error, "Clustering needs at least two objects; %u were given.", static_cast<unsigned>(count));
  if (options.m_iSampleVectors)
    objects = std::move(x);
  else
    objects = x.transpose();
  return true;
}

std::vector<unsigned char> WireMerges(const std::vector<Merge>& merges, float& dmax) {
  double top = 0;
  // The last merge need not be the highest: centroid and median linkage can join groups at a
  // smaller height than an earlier merge.
  for (const Merge& m : merges) top = std::max(top, m.height);
  dmax = static_cast<float>(top);
  std::vector<unsigned char> bytes(merges.size() * kHCAMergeBytes);
  unsigned char* at = bytes.data();
  for (const Merge& m : merges) {
    // Heights 1, 2 and 4 become 0.75, 0.5 and 0. When all objects coincide top is 0, and the fixed
    // 1 avoids dividing 0 by 0.
    const float value = top > 0 ? static_cast<float>(1.0 - m.height / top) : 1.0f;
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    PutU32(at, m.high), PutU32(at + 4, m.low), PutU32(at + 8, m.size), PutU32(at + 12, bits);
    at += kHCAMergeBytes;
  }
  return bytes;
}

IUnknown* NewHCARun() {
  auto* server = new (std::nothrow) HCARun;
  return server ? static_cast<ISupportErrorInfo*>(server) : nullptr;
}

size_t WorkLimit() {
  const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
  // sysconf answers -1 for a value it cannot give; the limit is then 4 GiB.
  if (pages <= 0 || page <= 0) return size_t(1) << 32;
  // Halving the pages before multiplying keeps the intermediate product no larger than the result.
  return static_cast<size_t>(pages) / 2 * static_cast<size_t>(page);
}

}  // namespace hca
