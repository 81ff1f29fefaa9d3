#include "qem/algorithms/engine_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/com.h"
#include "platform/com/error_info.h"
#include "qem/algorithms/algorithm_server.h"
#include "qem/algorithms/run_value.h"
#include "qem/library/library_functions.h"
#include "qem/tests/qem_fixture.h"
#include "qem/tests/test_model.h"
#include "testing/declared_errors.h"
#include "velmar/com/com_access.h"

namespace {

// The two identifiers belong to these tests alone and differ in the last digit of their first
// field.
constexpr IID IID_IStandInRun = {0x5D1E0A41, 0x2B7C, 0x4E19, {0x9A, 0x3F, 0x61, 0x0C, 0x7E, 0x52, 0x88, 0x14}};
constexpr CLSID CLSID_StandInPredict = {0x5D1E0A42, 0x2B7C, 0x4E19, {0x9A, 0x3F, 0x61, 0x0C, 0x7E, 0x52, 0x88, 0x14}};

// A run server that reports its failures through an error object, and counts its references.
class StandInServer : public ISupportErrorInfo {
 public:
  // The run interface is answered with the same pointer as ISupportErrorInfo, so the tests can
  // recognise the server by comparing addresses.
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (iid != IID_IUnknown && iid != IID_ISupportErrorInfo && iid != IID_IStandInRun)
      return *object = nullptr, E_NOINTERFACE;
    *object = static_cast<ISupportErrorInfo*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs; }
  // Counts without deleting, because the server is a member of the fixture.
  ULONG Release() override { return --refs; }
  // COM clients ask this before they trust the thread's error object, so it must agree to the run
  // interface for the refusal text to be used.
  HRESULT InterfaceSupportsErrorInfo(REFIID iid) override { return iid == IID_IStandInRun ? S_OK : S_FALSE; }
  // Leaves an error object with the given text on the current thread and answers E_FAIL, so a
  // callback can return the result directly. SetErrorInfo takes its own reference, which is why
  // both pointers are released here.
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
  // Starts at 1 for the fixture itself, so 2 in a test means that one other holder exists and 1
  // that none is left.
  ULONG refs = 1;
};

// Makes the one stand-in server, whatever interface is asked for.
class StandInFactory final : public IClassFactory {
 public:
  explicit StandInFactory(StandInServer* server) : server_(server) {}
  HRESULT QueryInterface(REFIID iid, void** object) override {
    *object = (iid == IID_IUnknown || iid == IID_IClassFactory) ? this : nullptr;
    return *object ? S_OK : E_NOINTERFACE;
  }
  // The counts are constants because the fixture owns the factory, and QueryInterface therefore
  // adds no reference.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT CreateInstance(IUnknown*, REFIID, void** object) override {
    // The reference belongs to whoever asked for the instance, as COM expects of a created object.
    server_->AddRef();
    *object = static_cast<ISupportErrorInfo*>(server_);
    return S_OK;
  }
  HRESULT LockServer(BOOL) override { return S_OK; }

 private:
  StandInServer* server_;
};

class EngineRunTest : public qemtest::QemFixture {
 protected:
  void SetUp() override {
    QemFixture::SetUp();
    // The tests create and look up real nodes, so the store must be in place before the first of
    // them.
    useRecordingStore();
  }
  // Writes the run options as a root node of the store.
  bool put(STOR_VANE_ID& node) { return SUCCEEDED(qemSvInterface()->CreateNode(0, 11, &node)) && node; }
  // Asking for the type of a node that has been taken out fails, and that failure is the sign that
  // it is gone.
  static bool exists(STOR_VANE_ID node) {
    ULONG type = 0;
    return SUCCEEDED(qemSvInterface()->GetNodeType(node, &type));
  }

  StandInServer server;
  STOR_VANE_ID written = 0;
  std::vector<STOR_VANE_ID> ran, kept;
};

TEST_F(EngineRunTest, ARunThatSucceedsKeepsTheServerInItsRunValueAndTakesTheNodeOut) {
  // The callbacks write the options, run on the node and look at it afterwards. Each notes the
  // node it saw, so the checks can show that all three were given the same one.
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
  // One reference is the fixture's and the other the run value's, so releasing the value brings
  // the count back to 1.
  EXPECT_EQ(server.refs, 2u) << "the value holds the server";
  made->Release();
  EXPECT_EQ(server.refs, 1u);
  EXPECT_EQ(testkit::NewestError(), 0u);
}

TEST_F(EngineRunTest, ARefusedRunDeclaresTheServersTextAndLeavesNothing) {
  // When the run fails, the last callback is not called, the node is still taken out, and the
  // server's own text ends up in the declared error.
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
        // Makes a node and then reports failure, so there is something to clear away although the
        // run never starts.
        put(node);
        written = node;
        return false;
      },
      [&](STOR_VANE_ID node) { return ran.push_back(node), S_OK; });
  EXPECT_EQ(made, nullptr);
  EXPECT_TRUE(ran.empty());
  EXPECT_FALSE(exists(written));
  // Without a server the answer is null, even though both callbacks would succeed.
  EXPECT_EQ(RunOnOptionsNode(nullptr, IID_IStandInRun, "test", [&](STOR_VANE_ID&) { return true; },
                             [&](STOR_VANE_ID) { return S_OK; }),
            nullptr);
  EXPECT_EQ(DiscardResultSet(nullptr), nullptr);
}

// The prediction steps, with the stand-in server made by class id and a model record of the test.
class PredictServerTest : public EngineRunTest {
 protected:
  // The driver and the model come from new in the member initialisers. The references taken here
  // keep them for the test, and TearDown gives them back.
  void SetUp() override {
    EngineRunTest::SetUp();
    driver_->AddRef();
    model_->AddRef();
  }
  void TearDown() override {
    // The registration points at a factory inside the fixture, so it must end before the fixture
    // does. A zero cookie means that the test registered nothing.
    if (cookie_) CoRevokeClassObject(cookie_);
    model_->Release();
    driver_->Release();
    EngineRunTest::TearDown();
  }
  void registerServer() {
    // Multiple use lets one registration serve repeated requests for the class.
    ASSERT_EQ(CoRegisterClassObject(CLSID_StandInPredict, &factory_, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                    &cookie_),
              S_OK);
  }
  // Loads the model and runs predict, noting the node the model was given in and whether it held
  // the model's record then.
  IUnknown* load(const std::function<HRESULT(IUnknown*)>& predict) {
    // The load callback looks at the store while the server is loading, as the model's node exists
    // only for that time. It also notes the parent node, so that a test can check that both go.
    return LoadPredictServer(
        *driver_, model_->GetModelBase(), CLSID_StandInPredict, IID_IStandInRun, "IStandInPredict", "test",
        [&](IUnknown* s, STOR_VANE_ID node) {
          TagRef* record = nullptr;
          held = SUCCEEDED(qemSvInterface()->GetRecord(node, &record)) && record == model_->GetModelBase();
          qemSvInterface()->GetParent(node, &holder);
          ran.push_back(node);
          return s == static_cast<ISupportErrorInfo*>(&server) ? S_OK : E_FAIL;
        },
        predict);
  }

  AlgorithmServer* driver_ = new AlgorithmServer;
  qemtest::TestModel* model_ = new qemtest::TestModel(2, 1, nullptr, {});
  StandInFactory factory_{&server};
  DWORD cookie_ = 0;
  bool held = false;
  STOR_VANE_ID holder = 0;
};

TEST_F(PredictServerTest, ALoadedAndRunServerIsTheCallersAndTheModelLeavesTheStore) {
  registerServer();
  int predicted = 0;
  IUnknown* made = load([&](IUnknown*) { return ++predicted, S_OK; });
  ASSERT_EQ(made, static_cast<ISupportErrorInfo*>(&server));
  EXPECT_EQ(predicted, 1);
  ASSERT_EQ(ran.size(), 1u);
  EXPECT_TRUE(held) << "the record is in the store while the server loads it";
  EXPECT_FALSE(exists(ran[0]));
  EXPECT_FALSE(exists(holder)) << "its holder node goes with it";
  // The second reference is the caller's, and the test gives it back through the returned pointer.
  EXPECT_EQ(server.refs, 2u);
  made->Release();
  EXPECT_EQ(testkit::NewestError(), 0u);
}

TEST_F(PredictServerTest, ARefusedStepDeclaresTheServersTextAndLeavesNothing) {
  registerServer();
  // Loading succeeds and the prediction is refused, so the model's node, its holder and the new
  // server all have to be given up.
  EXPECT_EQ(load([&](IUnknown*) { return server.Refuse(u"No samples to predict."); }), nullptr);
  ASSERT_EQ(ran.size(), 1u);
  EXPECT_FALSE(exists(ran[0]));
  EXPECT_FALSE(exists(holder));
  EXPECT_EQ(server.refs, 1u) << "the server is let go";
  std::string text;
  EXPECT_EQ(testkit::TakeError(nullptr, &text), kComponentErrorMessage);
  EXPECT_NE(text.find("No samples to predict."), std::string::npos) << text;
}

TEST_F(PredictServerTest, NoServerByItsIdIsDeclaredByNameAndLoadsNothing) {
  // No class is registered here, so creation fails before either callback is reached and an empty
  // predict function does no harm.
  EXPECT_EQ(load(nullptr), nullptr);
  EXPECT_TRUE(ran.empty());
  std::string source;
  EXPECT_EQ(testkit::NewestErrorParamText(), "Could not get the IStandInPredict interface");
  testkit::NewestError(&source);
  EXPECT_EQ(source, "test");
  // Committing without a server answers null.
  EXPECT_EQ(CommitPrediction(*driver_, nullptr, true), nullptr);
}

}  // namespace
