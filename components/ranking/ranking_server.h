#pragma once
// The COM side shared by the two ranking servers: reference counting, error information for the
// contract's interface, and the answer array.
#include <atomic>
#include <string>
#include <vector>

#include "components/ranking/subset_reading.h"
#include "platform/com/error_info.h"
#include "platform/com/safearray.h"
#include "platform/com/unknown.h"

namespace ranking {

// Objects of either server alive in the process.
std::atomic<long>& LiveServers();

// A VT_R4 vector, lower bound 0, of the positions; null when it cannot be had.
SAFEARRAY* PositionsArray(const std::vector<int>& positions);

// Leaves the description on the thread and answers the failing status.
HRESULT Fail(REFIID iid, const std::string& description);

// The data store's subset node, read for a ranking; failing, the description is left for iid.
HRESULT ReadForRanking(REFIID iid, STOR_VANE_ID node, bool withClasses, SubsetData& data);

// The count a request asks for among the included ones: the number itself, or with the
// percentage flag that share of them, cut to an integer.
int RequestedCount(uint32_t number, uint32_t isPercent, Eigen::Index included);

template <class Contract, const IID& ContractIID>
class RankingServer : public Contract, public ISupportErrorInfo {
 public:
  RankingServer() { ++LiveServers(); }
  virtual ~RankingServer() { --LiveServers(); }
  RankingServer(const RankingServer&) = delete;
  RankingServer& operator=(const RankingServer&) = delete;

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == ContractIID)
      *object = static_cast<Contract*>(this);
    else if (iid == IID_ISupportErrorInfo)
      *object = static_cast<ISupportErrorInfo*>(this);
    else
      return *object = nullptr, E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return static_cast<ULONG>(++count_); }
  ULONG Release() override {
    const long left = --count_;
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }
  HRESULT InterfaceSupportsErrorInfo(REFIID iid) override { return iid == ContractIID ? S_OK : S_FALSE; }

 private:
  std::atomic<long> count_{1};
};

}  // namespace ranking
