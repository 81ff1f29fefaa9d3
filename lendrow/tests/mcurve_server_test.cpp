/*
 * Checks a COM view server from the outside: creation by class id, reference counts, the
 * application object current during its calls, and its answers before it holds any data. Each test
 * gets its own server from create() and releases it down to zero. The module test also lends it
 * two RecordingApp objects, whose AddRef and Release note AfxGetApp() at the moment the server
 * calls back.
 */
#include <gtest/gtest.h>

#include <vector>

#include "interfaces/lendrow.h"
#include "platform/com/com.h"
#include "platform/mfc/win_app.h"

namespace {

// An application interface that notes the application object current in each call it gets.
class RecordingApp final : public IMvApp {
 public:
  HRESULT QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override {
    appsSeen.push_back(AfxGetApp());
    return ++refs;
  }
  ULONG Release() override {
    appsSeen.push_back(AfxGetApp());
    return --refs;
  }
  HRESULT SetAppAccess(AppAccess*) override { return S_OK; }
  HRESULT ShowStatusText(const char*) override { return S_OK; }
  INT CreateView(void*, void*) override { return 0; }
  HRESULT Broadcast(void*) override { return S_OK; }

  // Starts at the test's own reference, so 2 means the server holds exactly one. Nothing is
  // deleted at zero, because these objects live on the stack.
  ULONG refs = 1;
  std::vector<CWinApp*> appsSeen;
};

IMvViewServer* create() {
  IMvViewServer* server = nullptr;
  // gtest's fatal assertions need a void function, so a failure is only recorded here and the
  // callers stop on a null pointer.
  EXPECT_EQ(CoCreateInstance(CLSID_MCurveServer, nullptr, CLSCTX_INPROC_SERVER, IID_IMvViewServer,
                             reinterpret_cast<void**>(&server)),
            S_OK);
  return server;
}

TEST(MCurveServer, IsMadeByClassIdWithOneReference) {
  IMvViewServer* server = create();
  ASSERT_NE(server, nullptr);
  IUnknown* unknown = nullptr;
  ASSERT_EQ(server->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  EXPECT_EQ(static_cast<void*>(unknown), static_cast<void*>(server));
  EXPECT_EQ(unknown->Release(), 1u);
  // Starts non-null, so the null check below proves that the refused query cleared it.
  void* factory = &factory;
  EXPECT_EQ(server->QueryInterface(IID_IClassFactory, &factory), E_NOINTERFACE);
  EXPECT_EQ(factory, nullptr);
  EXPECT_EQ(server->AddRef(), 2u);
  EXPECT_EQ(server->Release(), 1u);
  EXPECT_EQ(server->Release(), 0u);
}

TEST(MCurveServer, RunsItsCallsInItsOwnModuleAndHoldsTheApplicationOnce) {
  CWinApp host("host");
  ASSERT_EQ(AfxGetApp(), &host);
  IMvViewServer* server = create();
  ASSERT_NE(server, nullptr);
  EXPECT_EQ(AfxGetApp(), &host) << "the call's module state is put back";

  RecordingApp first, second;
  server->SetApplication(&first);
  ASSERT_EQ(first.appsSeen.size(), 1u);
  // Noted by the AddRef inside SetApplication, hence the application current within the server's
  // call.
  CWinApp* inside = first.appsSeen[0];
  ASSERT_NE(inside, nullptr);
  EXPECT_NE(inside, &host);
  EXPECT_STREQ(inside->m_pszAppName, "Lendrow");
  EXPECT_EQ(first.refs, 2u);

  server->SetApplication(&second);  // takes the new one, drops the old one
  EXPECT_EQ(first.refs, 1u);
  EXPECT_EQ(second.refs, 2u);

  // Must run while second still exists, since the server calls its Release on the way out.
  EXPECT_EQ(server->Release(), 0u);
  EXPECT_EQ(second.refs, 1u) << "released once with the server";
  EXPECT_EQ(second.appsSeen.back(), inside) << "the server is deleted in its own module";
  EXPECT_EQ(AfxGetApp(), &host);
}

TEST(MCurveServer, AnswersAsAnEmptyViewBeforeItIsGivenAnything) {
  IMvViewServer* server = create();
  ASSERT_NE(server, nullptr);
  BYTE rect[kPlotRectBlockSize];
  // A non-zero fill, so zeros found afterwards must have been written by GetPlotRect.
  std::fill(rect, rect + sizeof rect, BYTE{0xA5});
  server->GetPlotRect(rect);
  EXPECT_EQ(std::vector<BYTE>(rect, rect + sizeof rect), std::vector<BYTE>(sizeof rect, 0));
  EXPECT_EQ(server->Process(nullptr), kPendingNone);
  EXPECT_EQ(server->GetPending(), nullptr);
  EXPECT_EQ(server->Reserved28(), 0);
  EXPECT_EQ(server->Reserved29(5), 0);
  EXPECT_EQ(server->Release(), 0u);
}

}  // namespace
