/*
 * Holds what both ranking servers share: the live-object count, reading a node, turning a request
 * into a count and packing the answer. Read failures go through Fail, which leaves the text on the
 * thread and returns E_FAIL.
 */
#include "components/ranking/ranking_server.h"

#include <cmath>

#include "platform/com/variant.h"
#include "velmar/com/com_access.h"

namespace ranking {

std::atomic<long>& LiveServers() {
  static std::atomic<long> live{0};
  return live;
}

SAFEARRAY* PositionsArray(const std::vector<int>& positions) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_R4, 0, static_cast<ULONG>(positions.size()));
  if (!array) return nullptr;
  void* data = nullptr;
  if (FAILED(SafeArrayAccessData(array, &data))) {
    SafeArrayDestroy(array);
    return nullptr;
  }
  auto* out = static_cast<float*>(data);
  for (size_t i = 0; i < positions.size(); ++i) out[i] = static_cast<float>(positions[i]);
  SafeArrayUnaccessData(array);
  return array;
}

HRESULT Fail(REFIID iid, const std::string& description) {
  platform::SetErrorDescription(iid, description.c_str());
  return E_FAIL;
}

HRESULT ReadForRanking(REFIID iid, STOR_VANE_ID node, bool withClasses, SubsetData& data) {
  auto* store = static_cast<IShareData*>(GetSvInterface(IID_IShareData));
  if (!store) return Fail(iid, "The data store cannot be reached.");
  std::string failure;
  const bool read = ReadSubset(store, node, withClasses, data, failure);
  // The store is needed only during the read; data holds its own copies of the values.
  store->Release();
  return read ? S_OK : Fail(iid, failure);
}

int RequestedCount(uint32_t number, uint32_t isPercent, Eigen::Index included) {
  // Any flag but 1 means a plain count; the cap keeps a large unsigned number from turning
  // negative as an int.
  if (isPercent != 1) return static_cast<int>(std::min<uint32_t>(number, 0x7FFFFFFF));
  // 50 percent of 7 is 3.5, cut to 3; a small share can come out as 0.
  return static_cast<int>(std::floor(static_cast<double>(number) * 0.01 * static_cast<double>(included)));
}

}  // namespace ranking
