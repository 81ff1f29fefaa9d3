#include "qem/algorithms/engine_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/error_info.h"
#include "qem/algorithms/run_value.h"
#include "qem/library/library_functions.h"
#include "qem/tests/qem_fixture.h"
#include "testing/declared_errors.h"
#include "velmar/com/com_access.h"

namespace {

constexpr IID IID_IStandInRun = {0x5D1E0A41, 0x2B7C, 0x4E19, {0x9A, 0x3F, 0x61, 0x0C, 0x7E, 0x52, 0x88, 0x14}};

// A run server that reports its failures through an error object, and counts its references.
class StandInServer : public ISupportErrorInfo {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (iid != IID_IUnknown && iid != IID_ISupportErrorInfo) return *object = nullptr, E_NOINTERFACE;
    *object = static_cast<ISupportErrorInfo*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT InterfaceSupportsErrorInfo(REFIID iid) override { return iid == IID_IStandInRun ? S_OK : S_FALSE; }
  HRESULT Refuse(const char16_t* text) {
    ICreateErrorInfo* made = nullptr;
    EXPECT_EQ(CreateErrorInfo(&made), S_OK);
    made->SetDescription(text);
    IErrorInfo* info = nullptr;
    made->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info));
    SetErrorInfo(0, info);
    info->Release();
    made->Release();
    return E_FAIL;
  }
  ULONG refs = 1;
};

class EngineRunTest : public qemtest::QemFixture {
 protected:
  void SetUp() override {
    QemFixture::SetUp();
    useRecordingStore();
  }
  // Writes the run options as a root node of the store.
  bool put(STOR_VANE_ID& node) { return SUCCEEDED(qemSvInterface()->CreateNode(0, 11, &node)) && node; }
  static bool exists(STOR_VANE_ID node) {
    ULONG type = 0;
    return SUCCEEDED(qemSvInterface()->GetNodeType(node, &type));
  }

  StandInServer server;
  STOR_VANE_ID written = 0;
  std::vector<STOR_VANE_ID> ran, kept;
};

TEST_F(EngineRunTest, ARunThatSucceedsKeepsTheServerInItsRunValueAndTakesTheNodeOut) {
  AlgResultID* made = RunOnOptionsNode(
      &server, IID_IStandInRun, "test",
      [&](STOR_VANE_ID& node) { return put(node) && (written = node); },
      [&](STOR_VANE_ID node) { return ran.push_back(node), S_OK; },
      [&](STOR_VANE_ID node) { kept.push_back(node); });
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(ran, std::vector<STOR_VANE_ID>{written});
  EXPECT_EQ(kept, std::vector<STOR_VANE_ID>{written}) << "shown the node before it goes";
  EXPECT_FALSE(exists(written));
  auto* value = dynamic_cast<RunValue*>(made);
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->EngineInterface(), &server);
  EXPECT_EQ(made->GetRefCount(), 1);
  EXPECT_EQ(server.refs, 2u) << "the value holds the server";
  made->Release();
  EXPECT_EQ(server.refs, 1u);
  EXPECT_EQ(testkit::NewestError(), 0u);
}

TEST_F(EngineRunTest, ARefusedRunDeclaresTheServersTextAndLeavesNothing) {
  AlgResultID* made = RunOnOptionsNode(
      &server, IID_IStandInRun, "test", [&](STOR_VANE_ID& node) { return put(node) && (written = node); },
      [&](STOR_VANE_ID) { return server.Refuse(u"Too few samples."); },
      [&](STOR_VANE_ID node) { kept.push_back(node); });
  EXPECT_EQ(made, nullptr);
  EXPECT_TRUE(kept.empty());
  EXPECT_FALSE(exists(written));
  EXPECT_EQ(server.refs, 1u);
  std::string text;
  EXPECT_EQ(testkit::TakeError(nullptr, &text), kComponentErrorMessage);
  EXPECT_NE(text.find("Too few samples."), std::string::npos) << text;
}

TEST_F(EngineRunTest, OptionsThatCannotBeWrittenRunNothingAndANodeMadeOnTheWayGoes) {
  AlgResultID* made = RunOnOptionsNode(
      &server, IID_IStandInRun, "test",
      [&](STOR_VANE_ID& node) {
        put(node);
        written = node;
        return false;
      },
      [&](STOR_VANE_ID node) { return ran.push_back(node), S_OK; });
  EXPECT_EQ(made, nullptr);
  EXPECT_TRUE(ran.empty());
  EXPECT_FALSE(exists(written));
  EXPECT_EQ(RunOnOptionsNode(nullptr, IID_IStandInRun, "test", [&](STOR_VANE_ID&) { return true; },
                             [&](STOR_VANE_ID) { return S_OK; }),
            nullptr);
  EXPECT_EQ(DiscardResultSet(nullptr), nullptr);
}

}  // namespace
